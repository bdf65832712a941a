// Sounds in every format the page decodes, made by ffmpeg, and a bank of
// them; and ffmpeg's decoding of a WAV file, the oracle the page's frames
// are held against.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

const RATE = 22050;
// A sweep with noise over it, and a second voice for stereo.
const VOICE = "0.6*sin(2*PI*(200+3000*t)*t)+0.2*(random(0)-0.5)";

function ffmpeg(args) {
  // Its complaint about a short last block is expected: it decodes it.
  execFileSync("ffmpeg", ["-y", "-v", "error", ...args], { stdio: "pipe" });
}

// The 16-byte format block, with the real tag where ffmpeg writes an
// extensible one, and the data of a WAV file.
export function splitWav(file) {
  let format = null;
  for (let at = 12; at + 8 <= file.length;) {
    const id = file.toString("latin1", at, at + 4);
    const size = file.readUInt32LE(at + 4);
    const body = at + 8;
    if (id === "fmt ") {
      format = Buffer.from(file.subarray(body, body + 16));
      if (format.readUInt16LE(0) === 0xfffe && size >= 26)
        format.writeUInt16LE(file.readUInt16LE(body + 24), 0);
    }
    if (id === "data") return { format, data: file.subarray(body, body + size) };
    at = body + size + (size & 1);
  }
  throw new Error("no data chunk");
}

// A bank of these samples, each { format, data }, laid out as the format
// says: a header, the offset table, then each record.
export function bankOf(samples) {
  const header = Buffer.alloc(8 + 4 * samples.length);
  header.writeUInt32LE(1, 0);
  header.writeUInt32LE(samples.length, 4);
  const records = [];
  let at = header.length;
  samples.forEach(({ format, data }, i) => {
    header.writeUInt32LE(at, 8 + 4 * i);
    const record = Buffer.alloc(22);
    format.copy(record, 0);
    record.writeUInt32LE(data.length, 18);
    records.push(record, data);
    at += 22 + data.length;
  });
  return Buffer.concat([header, ...records]);
}

// What each row of the every-format bank holds: the codec ffmpeg encodes
// with, channels, the tag the bank gives where not ffmpeg's, and bytes
// cut from the end so that ADPCM's last block is short.
export const FORMATS = [
  { codec: "pcm_u8", channels: 1, name: "PCM" },
  { codec: "pcm_s16le", channels: 2, name: "PCM" },
  { codec: "pcm_s24le", channels: 1, name: "PCM" },
  { codec: "pcm_s32le", channels: 2, name: "PCM" },
  { codec: "pcm_f32le", channels: 1, name: "IEEE float" },
  { codec: "pcm_f64le", channels: 2, name: "IEEE float" },
  { codec: "pcm_alaw", channels: 1, name: "A-law" },
  { codec: "pcm_mulaw", channels: 2, name: "µ-law" },
  { codec: "adpcm_ms", channels: 1, name: "MS ADPCM", cut: 301 },
  { codec: "adpcm_ms", channels: 2, name: "MS ADPCM" },
  { codec: "adpcm_ima_wav", channels: 1, name: "IMA ADPCM", cut: 150 },
  { codec: "adpcm_ima_wav", channels: 2, name: "IMA ADPCM" },
  { codec: "pcm_f32le", channels: 2, tag: 0xfffe, name: "extensible (float, inferred)" },
  { codec: "pcm_s32le", channels: 1, tag: 0xfffe, name: "extensible (PCM, inferred)" },
  { codec: "pcm_s16le", channels: 2, tag: 0xfffe, name: "extensible (PCM, inferred)" },
];

// The bank of every format, written into `dir`: its path, and for each
// row the format block of ffmpeg's own file (the oracle decodes that).
export function everyFormatBank(dir) {
  mkdirSync(dir, { recursive: true });
  const samples = [];
  const oracleFormats = [];
  FORMATS.forEach(({ codec, channels, tag, cut = 0 }, i) => {
    const made = path.join(dir, `made${i}.wav`);
    const sound = channels === 1 ? VOICE : `${VOICE}|0.5*sin(2*PI*330*t)`;
    ffmpeg(["-f", "lavfi", "-i", `aevalsrc='${sound}':s=${RATE}:d=0.4`, "-c:a", codec, made]);
    const { format, data } = splitWav(readFileSync(made));
    oracleFormats.push(Buffer.from(format));
    const banked = Buffer.from(format);
    if (tag) banked.writeUInt16LE(tag, 0);
    samples.push({ format: banked, data: data.subarray(0, data.length - cut) });
  });
  // 8 kHz bursts at half of full scale, at 48 kHz: 10 ms of tone in every
  // 100 ms. Drawn from anything below 16 kHz, it is a flat line.
  const bursts = path.join(dir, "bursts.wav");
  ffmpeg([
    "-f",
    "lavfi",
    "-i",
    "aevalsrc='0.5*sin(2*PI*8000*t)*lt(mod(t,0.1),0.01)':s=48000:d=1",
    "-c:a",
    "pcm_s16le",
    bursts,
  ]);
  const burst = splitWav(readFileSync(bursts));
  samples.push(burst);
  oracleFormats.push(Buffer.from(burst.format));
  // A tag with no decoder.
  const unknown = Buffer.from(burst.format);
  unknown.writeUInt16LE(0x1234, 0);
  samples.push({ format: unknown, data: burst.data.subarray(0, 800) });
  const bank = path.join(dir, "formats.sbk");
  writeFileSync(bank, bankOf(samples));
  return { bank, oracleFormats };
}

// ffmpeg's decoding of `wav`, as 32-bit floats, its format block replaced
// by `format` (ffmpeg reads no extensible block of 16 bytes).
export function ffmpegFrames(wav, format, dir) {
  const given = path.join(dir, "given.wav");
  const out = path.join(dir, "given.f32");
  const file = Buffer.from(wav);
  format.copy(file, 20);
  writeFileSync(given, file);
  ffmpeg(["-i", given, "-f", "f32le", out]);
  const bytes = readFileSync(out);
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}
