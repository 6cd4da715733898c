// Drives the reference Automerge library for the automerge tests.
// Reads one JSON request on stdin, prints one result per line: "<doc> <field> <value>" or "error <text>".
import * as A from '@automerge/automerge';
import { readFileSync } from 'node:fs';

const hex = (bytes) => Buffer.from(bytes).toString('hex');
const unhex = (text) => new Uint8Array(Buffer.from(text, 'hex'));

function toJs(value) {
  switch (value.type) {
    case 'null': return null;
    case 'bool': return value.value === 'true';
    case 'int': return new A.Int(Number(value.value));
    case 'uint': return new A.Uint(Number(value.value));
    case 'f64': return new A.Float64(Buffer.from(value.value, 'hex').readDoubleLE(0));
    case 'str': return new A.ImmutableString(value.value);
    case 'bytes': return unhex(value.value);
    case 'timestamp': return new Date(Number(value.value));
    default: throw new Error(`unknown value type ${value.type}`);
  }
}

function fromBackend(handle, entry) {
  const [type, value] = entry;
  switch (type) {
    case 'map': return { type: 'map', entries: dumpMap(handle, value) };
    case 'null': return { type: 'null' };
    case 'boolean': return { type: 'bool', value: String(value) };
    case 'int': case 'uint': return { type, value: String(value) };
    case 'f64': { const b = Buffer.alloc(8); b.writeDoubleLE(value); return { type, value: b.toString('hex') }; }
    case 'str': return { type, value };
    case 'bytes': return { type, value: hex(value) };
    case 'timestamp': return { type, value: String(value.getTime()) };
    case 'list': return { type, value: JSON.stringify(handle.materialize(value)) };
    case 'text': return { type, value: handle.text(value) };
    case 'counter': return { type, value: String(value) };
    default: return { type };
  }
}

// Maps as [key, winner, every conflicting value] rows in the document's key order.
function dumpMap(handle, obj) {
  return handle.keys(obj).map((key) => [
    key,
    fromBackend(handle, handle.getWithType(obj, key)),
    handle.getAll(obj, key).map((entry) => fromBackend(handle, entry)),
  ]);
}

function dump(doc) {
  const handle = A.getBackend(doc);
  return JSON.stringify({ heads: A.getHeads(doc), root: dumpMap(handle, '_root') });
}

function edit(root, step) {
  let target = root;
  for (const key of step.path) target = target[key];
  if (step.delete) delete target[step.key];
  else if (step.special === 'list') target[step.key] = [1, 2];
  else if (step.special === 'text') target[step.key] = 'some text';
  else if (step.special === 'counter') target[step.key] = new A.Counter(3);
  else if (step.map) target[step.key] = {};
  else target[step.key] = toJs(step.put);
}

const request = JSON.parse(readFileSync(0, 'utf8'));
const docs = {};
try {
  if (request.cmd === 'dump') {
    console.log(`doc dump ${dump(A.load(unhex(request.hex)))}`);
  } else {
    for (const step of request.steps) {
      if (step.op === 'init') docs[step.doc] = A.init({ actor: step.actor });
      else if (step.op === 'fork') docs[step.doc] = A.clone(docs[step.from], { actor: step.actor });
      else if (step.op === 'load') docs[step.doc] = A.load(unhex(step.hex), { actor: step.actor });
      else if (step.op === 'merge') docs[step.doc] = A.merge(docs[step.doc], docs[step.from]);
      else if (step.op === 'change') {
        const options = { time: step.time };
        if (step.message !== undefined) options.message = step.message;
        docs[step.doc] = A.change(docs[step.doc], options, (d) => step.edits.forEach((e) => edit(d, e)));
      } else throw new Error(`unknown step ${step.op}`);
    }
    for (const [name, doc] of Object.entries(docs)) {
      console.log(`${name} save ${hex(A.save(doc))}`);
      const last = A.getLastLocalChange(doc);
      if (last) console.log(`${name} change ${hex(last)}`);
      console.log(`${name} dump ${dump(doc)}`);
    }
  }
} catch (error) {
  console.log(`error ${String(error.message ?? error).replace(/\n/g, ' ')}`);
}
