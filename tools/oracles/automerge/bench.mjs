// Times the reference library's load and save of one saved document: node bench.mjs FILE RUNS
import * as A from '@automerge/automerge';
import { readFileSync } from 'node:fs';

const bytes = new Uint8Array(readFileSync(process.argv[2]));
const runs = Number(process.argv[3] ?? 20);
let doc = A.load(bytes);
A.save(doc); // warm up

let start = process.hrtime.bigint();
for (let i = 0; i < runs; i++) doc = A.load(bytes);
const loadMs = Number(process.hrtime.bigint() - start) / 1e6 / runs;

start = process.hrtime.bigint();
let saved;
for (let i = 0; i < runs; i++) saved = A.save(doc);
const saveMs = Number(process.hrtime.bigint() - start) / 1e6 / runs;

console.log(`load_ms ${loadMs.toFixed(3)}`);
console.log(`save_ms ${saveMs.toFixed(3)}`);
console.log(`saved_bytes ${saved.length}`);
