// SPDX-License-Identifier: GPL-2.0-or-later
// The touch screen's side of the page (index.html, after page.js): the
// buttons that are keys of the game, and a text field that brings up the
// phone's keyboard while the program takes typing (a text field of its own,
// or the editor), handing what is typed on to it as key presses.
(function () {
'use strict';

const screen = document.getElementById('screen');
const pad = document.getElementById('pad');
const field = document.getElementById('typing');

const touchInUse = () => document.body.classList.contains('touch');

// A key event as the keyboard gives it to the picture; answers whether the
// program took it from the browser.
function toProgram(type, code, key, mods) {
  if (!Module.host || !Module.host.sendKey) return false;
  return Module.host.sendKey(type, code, key, mods);
}

// ---- What the program reads the keys for ------------------------------
// 0 commands, 1 a text field, 2 the editor (screen.js keyUse).
let keyUse = 0;

const typingWanted = () => keyUse !== 0 && touchInUse();

// The phone's keyboard shows while the field has the focus. A browser may
// open it only for a touch, so a tap on the picture gives the field the
// focus again (the picture takes it at every press).
function followKeyUse() {
  if (typingWanted()) {
    if (document.activeElement !== field) startTyping();
  } else if (document.activeElement === field) {
    field.blur();
    screen.focus({ preventScroll: true });
  }
}

Module.onKeyUse = use => {
  keyUse = use;
  followKeyUse();
};
screen.addEventListener('focus', () => { if (typingWanted()) startTyping(); });
screen.addEventListener('pointerup', e => { if (e.pointerType !== 'mouse' && typingWanted()) startTyping(); });
window.addEventListener('pointerdown', e => { if (e.pointerType === 'touch') setTimeout(followKeyUse, 0); }, true);

// ---- The touch buttons ----------------------------------------------------
// Each button is a key of the game: held down while the finger stays on it,
// so the machine repeats it as it repeats a held key. The buttons take no
// focus: the keys go to the picture, or on to a text being typed.
function sendKey(type, button) {
  if (document.activeElement !== field) screen.focus({ preventScroll: true });
  toProgram(type, button.dataset.code, button.dataset.key);
}

for (const button of pad.querySelectorAll('button')) {
  const release = () => {
    if (!button.classList.contains('held')) return;
    button.classList.remove('held');
    sendKey('keyup', button);
  };
  button.addEventListener('pointerdown', e => {
    e.preventDefault();  // no focus, no mouse events made up from the touch, no zoom
    button.setPointerCapture(e.pointerId);
    button.classList.add('held');
    sendKey('keydown', button);
  });
  button.addEventListener('pointerup', release);
  button.addEventListener('pointercancel', release);
  button.addEventListener('lostpointercapture', release);
  button.addEventListener('contextmenu', e => e.preventDefault());
}

// ---- Typing on the phone's keyboard --------------------------------------
// The field always holds a few characters before the caret, so that the
// keyboard's Backspace has something to delete (a browser sends nothing for
// it in an empty field). What the field gains or loses against what the
// program was given becomes key presses: letters, Backspace, Enter.
const rest = '__';
let given = rest;  // the field's text as the program has it
let composing = false;

function startTyping() {
  field.value = given = rest;
  field.focus({ preventScroll: true });
  field.setSelectionRange(rest.length, rest.length);
}

// The DOM code of a key that types ch on a US keyboard. The program takes
// the character typed; the key only names a scan code, so a character no
// key of it has gets the 102nd key's.
const punctuation = {
  ' ': 'Space', '-': 'Minus', _: 'Minus', '=': 'Equal', '+': 'Equal', '[': 'BracketLeft', '{': 'BracketLeft',
  ']': 'BracketRight', '}': 'BracketRight', ';': 'Semicolon', ':': 'Semicolon', "'": 'Quote', '"': 'Quote',
  '`': 'Backquote', '~': 'Backquote', '\\': 'Backslash', '|': 'Backslash', ',': 'Comma', '<': 'Comma',
  '.': 'Period', '>': 'Period', '/': 'Slash', '?': 'Slash', '!': 'Digit1', '@': 'Digit2', '#': 'Digit3',
  '$': 'Digit4', '%': 'Digit5', '^': 'Digit6', '&': 'Digit7', '*': 'Digit8', '(': 'Digit9', ')': 'Digit0',
};
const namedKeys = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'Delete', 'Insert', 'Home', 'End', 'PageUp',
                           'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                           'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12']);

function codeOf(key) {
  if (namedKeys.has(key)) return key;
  if (/^[a-z]$/i.test(key)) return 'Key' + key.toUpperCase();
  if (/^[0-9]$/.test(key)) return 'Digit' + key;
  if (punctuation[key]) return punctuation[key];
  return [...key].length === 1 ? 'IntlBackslash' : '';
}

// Keys go on one at a time, a little apart, as fingers type them: a word
// the keyboard puts in at once would overfill the 15 keys the BIOS holds.
const queue = [];
let sending = null;
const keyGap = 15;

function tap(key) {
  queue.push(key);
  if (sending === null) sendQueued();
}

function sendQueued() {
  sending = null;
  const key = queue.shift();
  if (key === undefined) return;
  const code = codeOf(key);
  if (code) {
    toProgram('keydown', code, key);
    toProgram('keyup', code, key);
  }
  sending = setTimeout(sendQueued, keyGap);
}

function typeText(text) {
  for (const ch of text) tap(ch === '\n' || ch === '\r' ? 'Enter' : ch);
}

// The field's text now against what the program has: the characters after
// the common beginning are deleted with Backspace and typed anew.
function followField() {
  const now = field.value;
  let same = 0;
  while (same < now.length && same < given.length && now[same] === given[same]) ++same;
  for (let n = [...given.slice(same)].length; n > 0; --n) tap('Backspace');
  typeText(now.slice(same));
  given = now;
  if (!composing) startTyping();
}

// A key with a name, or a hardware keyboard's key: handed on as it came,
// and kept from the field when the program takes it. Phones' keyboards
// mostly send "Unidentified" (229) and type through input events instead.
function forwardKey(e) {
  if (e.isComposing || composing || e.keyCode === 229 || e.key === 'Unidentified' || e.key === 'Process') return;
  const code = e.code || codeOf(e.key);
  if (!code) return;
  const mods = { shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, altKey: e.altKey, repeat: e.repeat };
  if (toProgram(e.type, code, e.key, mods)) e.preventDefault();
}

field.addEventListener('keydown', forwardKey);
field.addEventListener('keyup', forwardKey);

field.addEventListener('beforeinput', e => {
  if (e.isComposing || composing || !e.cancelable) return;  // followed by its input event
  const type = e.inputType;
  if (type === 'insertText' && e.data) typeText(e.data);
  else if (type === 'insertLineBreak' || type === 'insertParagraph') tap('Enter');
  else if (type === 'deleteContentBackward') tap('Backspace');
  else if (type === 'deleteContentForward') tap('Delete');
  else return;
  e.preventDefault();
});

field.addEventListener('input', followField);
field.addEventListener('compositionstart', () => { composing = true; });
field.addEventListener('compositionend', () => {
  composing = false;
  followField();
});
// The field lost the focus elsewhere on the page: the next tap on the
// picture brings it back.
field.addEventListener('blur', () => { composing = false; });
})();
