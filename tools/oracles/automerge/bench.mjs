// Times the reference library for bench_automerge.
//   node bench.mjs document FILE RUNS KEYS CHANGES   load and save of a saved document, and building
//                                                    the same document (CHANGES 0: one key overwritten
//                                                    KEYS times, 100 writes per change)
//   node bench.mjs incremental FILE CHANGES_FILE     each change (4-byte little-endian length, then the
//                                                    chunk) applied in turn to the loaded document
import * as A from '@automerge/automerge';
import { readFileSync } from 'node:fs';

const now = () => process.hrtime.bigint();
const ms = (start, runs = 1) => (Number(now() - start) / 1e6 / runs).toFixed(3);
const actor = '0123456789abcdef0123456789abcdef';

function entryValue(k) {
  return new A.ImmutableString(`{"present":true,"watched_at_ms":${1700000000000 + k},"mutation_id":"m-${k}"}`);
}

function build(keys, changes) {
  let doc = A.init({ actor });
  const perChange = changes === 0 ? 100 : keys / changes;
  for (let i = 0; i < keys; i += perChange) {
    doc = A.change(doc, { time: 1700000000 }, (d) => {
      if (changes === 0) {
        for (let k = i; k < i + perChange; k++) d.k = new A.Int(k);
        return;
      }
      if (i === 0) d.owner_history = { entries: {} };
      const entries = d.owner_history.entries;
      for (let k = i; k < i + perChange; k++) entries[`video-${String(k).padStart(6, '0')}`] = entryValue(k);
    });
  }
  return doc;
}

const [command, file, ...rest] = process.argv.slice(2);
const bytes = new Uint8Array(readFileSync(file));
if (command === 'document') {
  const [runs, keys, changes] = rest.map(Number);
  let doc = A.load(bytes);
  A.save(doc); // warm up
  let start = now();
  for (let i = 0; i < runs; i++) doc = A.load(bytes);
  console.log(`load_ms ${ms(start, runs)}`);
  start = now();
  let saved;
  for (let i = 0; i < runs; i++) saved = A.save(doc);
  console.log(`save_ms ${ms(start, runs)}`);
  console.log(`saved_bytes ${saved.length}`);
  start = now();
  for (let i = 0; i < runs; i++) build(keys, changes);
  console.log(`build_ms ${ms(start, runs)}`);
} else if (command === 'incremental') {
  const framed = readFileSync(rest[0]);
  const changes = [];
  for (let at = 0; at < framed.length;) {
    const length = framed.readUInt32LE(at);
    changes.push(new Uint8Array(framed.subarray(at + 4, at + 4 + length)));
    at += 4 + length;
  }
  let doc = A.load(bytes);
  const start = now();
  for (const change of changes) doc = A.loadIncremental(doc, change);
  console.log(`incremental_ms ${ms(start, changes.length)} (mean of ${changes.length} changes)`);
} else {
  throw new Error(`unknown command ${command}`);
}
