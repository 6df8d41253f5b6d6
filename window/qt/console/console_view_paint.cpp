// Painting: only the visible lines, in runs of one colour, cell by cell in x.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <optional>
#include <utility>

#include "console/byte_digits.h"
#include "window/qt/console/console_font.h"
#include "window/qt/console/console_view.h"

namespace relay::console {

namespace {

constexpr qreal kCaretWidth = 2;

void AppendChar(QString& run, char32_t ch) {
  // Both take up a cell, so a space stands in for them and the characters after them in the run
  // keep their columns.
  if (ch == U'\t' || ch == U'\n') ch = U' ';
  if (QChar::requiresSurrogates(ch)) {
    run.append(QChar(QChar::highSurrogate(ch)));
    run.append(QChar(QChar::lowSurrogate(ch)));
  } else {
    run.append(QChar(static_cast<char16_t>(ch)));
  }
}

}  // namespace

void ConsoleView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  painter.setFont(font());
  const std::int64_t first = editor_.FirstVisibleLine();
  const std::int64_t end = editor_.PageEnd();
  for (std::int64_t line = first; line < end; ++line) {
    // The top is counted from the first visible line: with 20-pixel lines, the third one shown
    // starts at 40.
    PaintLine(painter, line, static_cast<int>(line - first) * line_height_);
  }
  // Painted last, so that neither a line's text nor its highlight covers the caret.
  if (hasFocus()) PaintCaret(painter);
}

// A glyph from a fallback font has an advance of its own, so such characters
// are drawn one by one, each squeezed into its own cell, rather than inside a
// run whose later characters it would push off the grid.
void ConsoleView::PaintLine(QPainter& painter, std::int64_t line, int top) const {
  const LineCells cells = editor_.Line(line);
  // The selected range leaves out its end column, and equal ends mean nothing is selected here.
  // The highlight is filled first so that the text lies on top of it.
  if (cells.selected_from < cells.selected_to) {
    painter.fillRect(QRectF(CellX(cells.selected_from), top,
                            CellX(cells.selected_to) - CellX(cells.selected_from), line_height_),
                     palette().color(QPalette::Highlight));
  }
  const QRgb highlighted = palette().color(QPalette::HighlightedText).rgb();
  QString run;
  std::int64_t run_column = 0;
  QRgb run_rgb = 0;
  bool run_alone = false;
  // Draws the pending run from the column where it began, then empties it. With nothing pending it
  // does nothing, so it can be called at any break.
  auto flush = [&] {
    if (run.isEmpty()) return;
    painter.setPen(QColor::fromRgb(run_rgb));
    if (run_alone)
      PaintInCell(painter, run, CellX(run_column), top);
    else
      painter.drawText(QPointF(CellX(run_column), top + ascent_), run);
    run.clear();
  };
  for (std::int64_t column = 0; column < cells.shown; ++column) {
    const Cell& cell = editor_.Cells().At(cells.start + column);
    const bool selected = column >= cells.selected_from && column < cells.selected_to;
    // Forced opaque, as the palette's rgb() is, so that colours compare equal by their whole
    // value.
    const QRgb rgb = selected ? highlighted : (0xFF000000u | cell.rgb);
    if (cell.byte != 0) {
      // What came before is drawn first, since a run must not reach across a byte's cell; the next
      // character then starts a run at its own column.
      flush();
      painter.setPen(QColor::fromRgb(rgb));
      PaintByte(painter, static_cast<std::uint8_t>(cell.byte), CellX(column), top);
      continue;
    }
    const bool alone = !InPrimaryFont(cell.ch);
    // With "ab", a fallback character and "d" all in one colour, this draws "ab" at column 0, the
    // flush after AppendChar draws the third character alone at column 2, and "d" starts afresh at
    // column 3.
    if (rgb != run_rgb || alone) flush();
    if (run.isEmpty()) {
      run_column = column;
      run_rgb = rgb;
      run_alone = alone;
    }
    AppendChar(run, cell.ch);
    if (alone) flush();
  }
  // The last run has no later cell to close it.
  flush();
}

void ConsoleView::PaintCaret(QPainter& painter) const {
  const std::optional<CellSpot> caret = editor_.CaretOnPage();
  if (!caret) return;
  // One pixel to the left of the cell's edge, so the two-pixel caret straddles the boundary
  // between two characters.
  painter.fillRect(QRectF(CellX(caret->column) - 1, static_cast<qreal>(caret->line * line_height_),
                          kCaretWidth, line_height_),
                   palette().color(QPalette::Text));
}

void ConsoleView::PaintInCell(QPainter& painter, const QString& glyph, qreal x, int top) const {
  const qreal advance = QFontMetricsF(font()).horizontalAdvance(glyph);
  const qreal cell = CellX(1) - CellX(0);
  painter.save();
  painter.translate(x, top + ascent_);
  // Only narrows: a 15-pixel glyph in a 10-pixel cell is scaled by two thirds, while a narrower
  // one keeps its shape. The origin was moved to the cell first, so the scaling holds the glyph's
  // left edge in place.
  if (advance > cell) painter.scale(cell / advance, 1.0);
  painter.drawText(QPointF(0, 0), glyph);
  painter.restore();
}

// As console/byte_digits.h says: high digit over low on a tint.
void ConsoleView::PaintByte(QPainter& painter, std::uint8_t byte, qreal x, int top) const {
  const ByteDigits& digits = Digits();
  const ByteDigitPlaces at =
      PlaceByteDigits(x, top, cell_width_, line_height_, {digits.width, digits.height});
  const std::array<char, 2> hex = HexDigits(byte);
  painter.save();
  // PaintLine has set the pen to the cell's colour. The tint is a fainter copy of it, and the
  // digits are still drawn with the pen itself.
  QColor tint = painter.pen().color();
  tint.setAlpha(kByteTintAlpha);
  painter.fillRect(QRectF(x + 1, top + 1, cell_width_ - 2, line_height_ - 2), tint);
  painter.setFont(digits.font);
  painter.drawText(QPointF(at.left, at.high_baseline), QString(QLatin1Char(hex[0])));
  painter.drawText(QPointF(at.left, at.low_baseline), QString(QLatin1Char(hex[1])));
  // Brings back the console's font, which the following runs are drawn in.
  painter.restore();
}

const ByteDigits& ConsoleView::Digits() const {
  // Worked out on first use and then kept, so it holds only as long as the font and the cell size
  // it came from.
  if (!byte_digits_) {
    QFont digits = ByteDigitFont(font(), cell_width_, line_height_);
    const QFontMetricsF metrics(digits);
    byte_digits_ = ByteDigits{std::move(digits), metrics.horizontalAdvance(QLatin1Char('0')),
                              metrics.capHeight()};
  }
  return *byte_digits_;
}

// Asked of the resolved font itself: QFontMetrics would also say yes for a
// character that only a fallback font can draw.
bool ConsoleView::InPrimaryFont(char32_t ch) const {
  if (ch >= 0x20 && ch < 0x7F) return true;
  if (ch == U'\t' || ch == U'\n') return true;
  // Counted as outside the font without asking, so these are drawn alone in their cells, and the
  // index below stays within the table.
  if (ch > 0xFFFF) return false;
  // One entry per character up to U+FFFF: -1 not asked yet, 0 no, 1 yes. The table is filled at
  // the first character that the tests above leave open.
  if (in_font_cache_.empty()) in_font_cache_.assign(0x10000, -1);
  std::int8_t& known = in_font_cache_[ch];
  if (known < 0) known = QRawFont::fromFont(font()).supportsCharacter(ch) ? 1 : 0;
  return known == 1;
}

}  // namespace relay::console
