// What the page's pieces share: the row that has the keyboard, whether a
// save is under way, and the status line. The banks themselves are in
// banks/.

export const $ = (id) => document.getElementById(id);

export const page = {
  focused: 0, // the row that takes the keyboard
  saving: false,
};

export function say(text) {
  $("status").textContent = text;
}

export function setState(state) {
  document.body.dataset.state = state;
}

// What the browser remembers between visits; a page from disk may be
// refused storage, and then nothing is remembered.
export function remembered(key, fallback) {
  try {
    return localStorage.getItem(`vontrale.${key}`) ?? fallback;
  } catch {
    return fallback;
  }
}

export function remember(key, value) {
  try {
    localStorage.setItem(`vontrale.${key}`, String(value));
  } catch {
    // not remembered
  }
}
