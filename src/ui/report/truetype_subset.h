// A TrueType font program cut down to the glyphs a document uses
// (SubsetTrueType), for embedding in a PDF file.
//
// The program is assembled from the tables a font gives (`table` returns a
// table's bytes by its four-letter tag, empty when the font has none): the
// outlines (glyf, with loca rebuilt in its long form), the metrics (head,
// hhea, hmtx, maxp, OS/2), the hinting programs (cvt, fpgm, prep), the names
// and the post table without its glyph names.  Every glyph keeps its number;
// those not kept are left without an outline, glyph 0 and the parts of kept
// composite glyphs are kept too.  The table directory and checksums are
// computed afresh.  Returns nothing when the font lacks an outline table
// (glyf, loca, head, hhea, hmtx or maxp) or they do not hold together.
#ifndef PRESTADORES_UI_REPORT_TRUETYPE_SUBSET_H_
#define PRESTADORES_UI_REPORT_TRUETYPE_SUBSET_H_

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

std::optional<QByteArray> SubsetTrueType(const std::function<QByteArray(const char*)>& table,
                                         const std::vector<bool>& keep);

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_TRUETYPE_SUBSET_H_
