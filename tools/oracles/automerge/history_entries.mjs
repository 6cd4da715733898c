// Loads a saved owner history file with the reference library and prints every entry of
// "owner_history"/"entries" as "<video id> <winning JSON text>", one per line, in key order.
import * as A from '@automerge/automerge';
import { readFileSync } from 'node:fs';

try {
  const doc = A.load(new Uint8Array(readFileSync(process.argv[2])));
  const entries = doc.owner_history?.entries ?? {};
  for (const key of Object.keys(entries).sort()) console.log(`${key} ${String(entries[key])}`);
} catch (error) {
  console.log(`error ${String(error.message ?? error).replace(/\n/g, ' ')}`);
}
