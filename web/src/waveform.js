// A sample's waveform, from the browser's own decoder: what it cannot
// decode has none.

let context = null;

// The loudest point in each of `columns` stretches of the sample, 0 to 1.
export async function waveformOf(blob, columns) {
  // Decoding resamples to the context's rate: a low one is enough to draw.
  context ??= new OfflineAudioContext(1, 1, 8000);
  const audio = await context.decodeAudioData(await blob.arrayBuffer());
  const peaks = new Float32Array(columns);
  const per = audio.length / columns;
  for (let channel = 0; channel < audio.numberOfChannels; channel++) {
    const data = audio.getChannelData(channel);
    for (let i = 0; i < data.length; i++) {
      const column = Math.min(columns - 1, Math.floor(i / per));
      const value = Math.abs(data[i]);
      if (value > peaks[column]) peaks[column] = value;
    }
  }
  return peaks;
}

export function drawWaveform(canvas, peaks) {
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!peaks) {
    canvas.dataset.waveform = "none";
    canvas.setAttribute("aria-label", "No waveform: the browser cannot decode this format");
    return;
  }
  const middle = canvas.height / 2;
  g.fillStyle = getComputedStyle(canvas).color || "#48f";
  for (let x = 0; x < peaks.length; x++) {
    const half = Math.max(0.5, peaks[x] * middle);
    g.fillRect(x, middle - half, 1, half * 2);
  }
  canvas.dataset.waveform = "drawn";
}
