// What the page's pieces share: the open bank as the worker has told it,
// and the status line.

export const $ = (id) => document.getElementById(id);

export const page = {
  bank: null, // what the worker has told of the open bank
  focused: 0, // the row that takes the keyboard
  saving: false,
};

export function say(text) {
  $("status").textContent = text;
}

export function setState(state) {
  document.body.dataset.state = state;
}
