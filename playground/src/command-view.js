// The command text beside the picture, lit with CSS highlights. The text is cut into
// blocks that the browser lays out only when they are in view, and an edit sets only the
// blocks whose text changed: a text of a million commands costs what a screenful costs.
import { COMMAND_CLASS } from './path-svg.js';

const BLOCK_SIZE = 4096;
// Colouring every command of a long text costs more than a frame, so only the commands in
// view are coloured, again after each scroll.
const COLOUR_MARGIN = 2000;

export class CommandView {
  constructor(element) {
    this.element = element;
    this.blocks = [];              // { element, node, text }
    this.block_of_node = new Map();
    this.commands = '';
    this.partner = new Int32Array(0);
    element.addEventListener('scroll', () => this.schedule_colour());
  }

  /// The partner of the bracket at `position`, or -1.
  partner_of(position) {
    return position >= 0 && position < this.partner.length ? this.partner[position] : -1;
  }

  /// Colours the commands in view at the next frame: after an edit the picture comes first.
  schedule_colour() {
    if (this.pending_colour) return;
    this.pending_colour = requestAnimationFrame(() => {
      this.pending_colour = 0;
      this.colour_visible();
    });
  }

  /// A block's height before it was ever laid out: its lines at the pane's width.
  estimated_block_height() {
    const style = getComputedStyle(this.element);
    const line_height = parseFloat(style.lineHeight) || 18;
    const char_width = (parseFloat(style.fontSize) || 14) * 0.6;
    const per_line = Math.max(1, Math.floor((this.element.clientWidth - 8) / char_width));
    return Math.ceil(BLOCK_SIZE / per_line) * line_height;
  }

  /// Shows `commands`; `partners[i]` is the module's partner of the bracket at i, or -1.
  show(commands, partners) {
    this.partner = partners;
    if (commands === this.commands) {
      this.schedule_colour();
      return;
    }
    this.commands = commands;
    this.element.dataset.length = commands.length;
    const count = Math.max(1, Math.ceil(commands.length / BLOCK_SIZE));
    const height = `auto ${this.estimated_block_height()}px`;
    while (this.blocks.length < count) {
      const element = document.createElement('span');
      element.className = 'command-block';
      element.style.containIntrinsicSize = height;
      const node = document.createTextNode('');
      element.appendChild(node);
      this.element.appendChild(element);
      this.block_of_node.set(node, this.blocks.length);
      this.blocks.push({ element, node, text: '' });
    }
    while (this.blocks.length > count) {
      const block = this.blocks.pop();
      this.block_of_node.delete(block.node);
      block.element.remove();
    }
    for (let i = 0; i < count; ++i) {
      const text = commands.slice(i * BLOCK_SIZE, (i + 1) * BLOCK_SIZE);
      if (text !== this.blocks[i].text) this.blocks[i].node.data = this.blocks[i].text = text;
    }
    this.schedule_colour();
  }

  /// The text node and offset of a position (the end of the text included).
  locate(position) {
    const clamped = Math.max(0, Math.min(position, this.commands.length));
    const block = Math.min(Math.floor(clamped / BLOCK_SIZE), this.blocks.length - 1);
    return [this.blocks[block].node, clamped - block * BLOCK_SIZE];
  }

  /// A range for the highlights. Live ranges cost every later change of the page a pass over
  /// all of them (a colouring makes thousands), so the highlights take static ones: each
  /// colouring and lighting makes its own anew.
  highlight_range(begin, end) {
    const [startContainer, startOffset] = this.locate(begin);
    const [endContainer, endOffset] = this.locate(end);
    return new StaticRange({ startContainer, startOffset, endContainer, endOffset });
  }

  /// A live range, for measuring where text is on the screen.
  range(begin, end) {
    const range = new Range();
    range.setStart(...this.locate(begin));
    range.setEnd(...this.locate(end));
    return range;
  }

  /// The text position at a point of the screen, or -1 (`exact`: only on a character).
  position_at_point(x, y) {
    const caret = document.caretPositionFromPoint ? document.caretPositionFromPoint(x, y) : null;
    if (!caret) return -1;
    const block = this.block_of_node.get(caret.offsetNode);
    return block === undefined ? -1 : block * BLOCK_SIZE + caret.offset;
  }

  /// The span of text positions in view, roughly (a margin either side).
  visible_span() {
    const pane = this.element.getBoundingClientRect();
    const top = this.position_at_point(pane.left + 2, pane.top + 2);
    const bottom = this.position_at_point(pane.right - 2, pane.bottom - 2);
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
      if (kind) (ranges[kind] ??= []).push(this.highlight_range(i, run_end));
      i = run_end;
    }
    for (const kind of Object.values(COMMAND_CLASS)) {
      if (ranges[kind]) CSS.highlights.set(`command-${kind}`, new Highlight(...ranges[kind]));
      else CSS.highlights.delete(`command-${kind}`);
    }
  }

  /// Lights the spans [begin, end) under the highlight `name` (and says so in a data
  /// attribute, which the tests read).
  light(name, spans) {
    const key = name.replace(/-(.)/g, (_, c) => c.toUpperCase());
    const ranges = spans.filter(([begin, end]) => end > begin).map(([begin, end]) => this.highlight_range(begin, end));
    if (ranges.length === 0) {
      CSS.highlights.delete(name);
      delete this.element.dataset[key];
      return;
    }
    CSS.highlights.set(name, new Highlight(...ranges));
    this.element.dataset[key] = spans.map((s) => s.join('-')).join(' ');
  }

  /// Scrolls the pane so the position is in view.
  reveal(position) {
    if (position < 0 || position >= this.commands.length) return;
    const box = this.range(position, position + 1).getBoundingClientRect();
    const pane = this.element.getBoundingClientRect();
    if (box.top < pane.top || box.bottom > pane.bottom) this.element.scrollTop += box.top - pane.top - pane.height / 2;
  }

  /// The position of the command under a mouse event, or -1.
  position_at(event) {
    const offset = this.position_at_point(event.clientX, event.clientY);
    // The caret lands between characters; take the one whose box holds the point.
    for (const candidate of [offset, offset - 1]) {
      if (candidate < 0 || candidate >= this.commands.length) continue;
      const box = this.range(candidate, candidate + 1).getBoundingClientRect();
      if (event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom) return candidate;
    }
    return -1;
  }
}
