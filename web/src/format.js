// How the page shows a sample's numbers.

const FORMAT_NAMES = new Map([
  [1, "PCM"],
  [2, "MS ADPCM"],
  [3, "IEEE float"],
  [6, "A-law"],
  [7, "µ-law"],
  [0x11, "IMA ADPCM"],
  [0x69, "IMA ADPCM"],
  [0xfffe, "extensible"],
]);

// The core's encodings (Encoding in src/decode/decode_plan.h) that an
// extensible block is taken for.
const FLOAT_ENCODINGS = new Set([5, 6]);

// A format's name; for an extensible block, what its samples were taken
// for, since 16 bytes cannot say.
export function formatName(tag, encoding = 0, inferred = false) {
  const name = FORMAT_NAMES.get(tag) ?? `format 0x${tag.toString(16).padStart(4, "0")}`;
  if (!inferred || encoding === 0) return name;
  return `${name} (${FLOAT_ENCODINGS.has(encoding) ? "float" : "PCM"}, inferred)`;
}

const grouped = new Intl.NumberFormat("en");

// A count, grouped by thousands as the sizes are: "20,000".
export function count(n) {
  return grouped.format(n);
}

// A count and its noun: "1 bank", "2,000 banks".
export function counted(n, one, many = `${one}s`) {
  return `${count(n)} ${n === 1 ? one : many}`;
}

export function bytes(n) {
  return `${count(n)} B`;
}

export function hertz(n) {
  return `${count(n)} Hz`;
}

// Seconds to the millisecond; minutes when it runs longer; "—" when the
// format block does not tell.
export function duration(seconds) {
  if (!(seconds >= 0)) return "—";
  if (seconds < 60) return `${seconds.toFixed(3)} s`;
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${(seconds - minutes * 60).toFixed(3).padStart(6, "0")}`;
}

// A total's size, to three figures: "12.3 MB".
export function size(n) {
  const units = ["B", "kB", "MB", "GB", "TB"];
  let unit = 0;
  while (n >= 1000 && unit < units.length - 1) {
    n /= 1000;
    unit++;
  }
  return unit === 0 ? `${n} B` : `${n.toPrecision(3)} ${units[unit]}`;
}

// A total's duration: hours where it runs that long.
export function totalDuration(seconds) {
  if (!(seconds >= 3600)) return duration(seconds);
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = (seconds - hours * 3600 - minutes * 60).toFixed(3).padStart(6, "0");
  return `${hours}:${String(minutes).padStart(2, "0")}:${rest}`;
}
