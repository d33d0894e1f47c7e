// The command text beside the picture, as one text node, lit with CSS highlights so that a
// text of a million commands costs no more elements than one of ten.
import { COMMAND_CLASS } from './path-svg.js';

const COLOURED_TEXT_LIMIT = 50000;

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
  }

  show(commands) {
    this.commands = commands;
    this.text_node.data = commands;
    this.element.dataset.length = commands.length;
    this.partners = bracket_partners(commands);
    for (const kind of Object.values(COMMAND_CLASS)) CSS.highlights.delete(`command-${kind}`);
    if (commands.length <= COLOURED_TEXT_LIMIT) {
      const ranges = {};
      for (let i = 0; i < commands.length; ++i) {
        const kind = COMMAND_CLASS[commands[i]];
        if (!kind) continue;
        (ranges[kind] ??= []).push(this.range(i, i + 1));
      }
      for (const [kind, list] of Object.entries(ranges)) CSS.highlights.set(`command-${kind}`, new Highlight(...list));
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
