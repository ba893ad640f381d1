// Times the npm package pinyin-pro (first letters, no tones) on a text file, for the GetPYM
// benchmark. Protocol on stdin/stdout, one line each: the benchmark writes a count N, the peer
// converts the text N times and answers with the nanoseconds that took and the output length.
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { pinyin } from 'pinyin-pro';

const text = readFileSync(process.argv[2], 'utf8');
const convert = () => pinyin(text, { pattern: 'first', toneType: 'none', separator: '' });
let length = convert().length;  // warm-up: dictionaries load and the code is compiled

for await (const line of createInterface({ input: process.stdin })) {
  const runs = Number(line);
  const start = process.hrtime.bigint();
  for (let i = 0; i < runs; ++i) length = convert().length;
  process.stdout.write(`${process.hrtime.bigint() - start} ${length}\n`);
}
