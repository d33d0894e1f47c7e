// The command text beside the picture, as one text node, lit with CSS highlights so that a
// text of a million commands costs no more elements than one of ten.
import { COMMAND_CLASS } from './path-svg.js';

// Colouring every command of a long text costs more than a frame, so only the commands in
// view are coloured, again after each scroll.
const COLOUR_MARGIN = 2000;

/// Partners of the brackets in `commands` for display (an unmatched bracket has none).
export function bracket_partners(commands) {
  const partner = new Map();
  const open = [];
  for (let i = 0; i < commands.length; ++i) {
    if (commands[i] === '[') open.push(i);
    else if (commands[i] === ']' && open.length > 0) {
      const start = open.pop();
      partner.set(start, i);
      partner.set(i, start);
    }
  }
  return partner;
}

export class CommandView {
  constructor(element) {
    this.element = element;
    this.text_node = document.createTextNode('');
    element.appendChild(this.text_node);
    this.commands = '';
    this.partners = new Map();
    element.addEventListener('scroll', () => this.schedule_colour());
  }

  /// Colours the commands in view at the next frame: after an edit the picture comes first.
  schedule_colour() {
    if (this.pending_colour) return;
    this.pending_colour = requestAnimationFrame(() => {
      this.pending_colour = 0;
      this.colour_visible();
    });
  }

  show(commands) {
    if (commands !== this.commands) {
      this.commands = commands;
      this.text_node.data = commands;
      this.element.dataset.length = commands.length;
      this.partners = bracket_partners(commands);
    }
    this.schedule_colour();
  }

  /// The span of text positions in view, roughly (a margin either side).
  visible_span() {
    const pane = this.element.getBoundingClientRect();
    const at = (x, y) => {
      const caret = document.caretPositionFromPoint ? document.caretPositionFromPoint(x, y) : null;
      return caret && caret.offsetNode === this.text_node ? caret.offset : -1;
    };
    const top = at(pane.left + 2, pane.top + 2);
    const bottom = at(pane.right - 2, pane.bottom - 2);
    const begin = top < 0 ? 0 : Math.max(0, top - COLOUR_MARGIN);
    const end = bottom < 0 ? Math.min(this.commands.length, begin + 4 * COLOUR_MARGIN) : Math.min(this.commands.length, bottom + COLOUR_MARGIN);
    return [begin, end];
  }

  colour_visible() {
    const [begin, end] = this.visible_span();
    const ranges = {};
    for (let i = begin; i < end;) {
      const command = this.commands[i];
      let run_end = i + 1;
      while (run_end < end && this.commands[run_end] === command) run_end += 1;
      const kind = COMMAND_CLASS[command];
      if (kind) (ranges[kind] ??= []).push(this.range(i, run_end));
      i = run_end;
    }
    for (const kind of Object.values(COMMAND_CLASS)) {
      if (ranges[kind]) CSS.highlights.set(`command-${kind}`, new Highlight(...ranges[kind]));
      else CSS.highlights.delete(`command-${kind}`);
    }
  }

  range(begin, end) {
    const range = new Range();
    range.setStart(this.text_node, Math.min(begin, this.commands.length));
    range.setEnd(this.text_node, Math.min(end, this.commands.length));
    return range;
  }

  /// Lights the spans [begin, end) under the highlight `name` (and says so in a data
  /// attribute, which the tests read).
  light(name, spans) {
    const ranges = spans.filter(([begin, end]) => end > begin).map(([begin, end]) => this.range(begin, end));
    if (ranges.length === 0) {
      CSS.highlights.delete(name);
      delete this.element.dataset[name.replace(/-(.)/g, (_, c) => c.toUpperCase())];
      return;
    }
    CSS.highlights.set(name, new Highlight(...ranges));
    this.element.dataset[name.replace(/-(.)/g, (_, c) => c.toUpperCase())] = spans.map((s) => s.join('-')).join(' ');
  }

  /// Scrolls the pane so the position is in view.
  reveal(position) {
    if (position < 0 || position >= this.commands.length) return;
    const box = this.range(position, position + 1).getBoundingClientRect();
    const pane = this.element.getBoundingClientRect();
    if (box.top < pane.top || box.bottom > pane.bottom) this.element.scrollTop += box.top - pane.top - pane.height / 2;
  }

  /// The text position under a mouse event, or -1.
  position_at(event) {
    const caret = document.caretPositionFromPoint
      ? document.caretPositionFromPoint(event.clientX, event.clientY)
      : null;
    if (!caret || caret.offsetNode !== this.text_node) return -1;
    let offset = caret.offset;
    // The caret lands between characters; take the one whose box holds the point.
    for (const candidate of [offset, offset - 1]) {
      if (candidate < 0 || candidate >= this.commands.length) continue;
      const box = this.range(candidate, candidate + 1).getBoundingClientRect();
      if (event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom) return candidate;
    }
    return -1;
  }
}
