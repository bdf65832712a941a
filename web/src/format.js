// How the page shows a sample's numbers.

const FORMAT_NAMES = new Map([
  [1, "PCM"],
  [2, "ADPCM"],
  [3, "IEEE float"],
  [6, "A-law"],
  [7, "µ-law"],
  [0x11, "ADPCM"],
  [0xfffe, "extensible"],
]);

export function formatName(tag) {
  return FORMAT_NAMES.get(tag) ?? `format 0x${tag.toString(16).padStart(4, "0")}`;
}

const grouped = new Intl.NumberFormat("en");

export function bytes(n) {
  return `${grouped.format(n)} B`;
}

export function hertz(n) {
  return `${grouped.format(n)} Hz`;
}

// Seconds to the millisecond; minutes when it runs longer; "—" when the
// format block does not tell.
export function duration(seconds) {
  if (!(seconds >= 0)) return "—";
  if (seconds < 60) return `${seconds.toFixed(3)} s`;
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${(seconds - minutes * 60).toFixed(3).padStart(6, "0")}`;
}
