/*
 * Checks TextWidths against the shaped widths QFontMetrics gives, for several fonts and printer
 * resolutions. Quick must match horizontalAdvance exactly for texts made only of
 * TextWidths::kChars, and must give no answer once letters that shaping can change appear.
 * Estimate must land within one widest character of the shaped width for ordinary words, and must
 * give no answer for characters such as the euro sign or a tab. Each FontCase builds its own
 * printer, PrinterFont and TextWidths, so widths are checked at the resolution the case sets.
 */
#include "ui/report/text_width.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRandomGenerator>

#include "report_test_device.h"
#include "ui/get/picture.h"
#include "ui/report/report_font.h"

namespace ui {
namespace {

// Texts a number, amount, date or time column prints, and strings of the
// summed characters in every order.
QStringList Texts() {
  // Fixed samples of the separators, signs, padding and brackets such columns print, plus kChars
  // itself as one string.
  QStringList texts = {QStringLiteral("0"),
                       QStringLiteral("11"),
                       QStringLiteral("111"),
                       QStringLiteral("1.111.111,11"),
                       QStringLiteral("-9,999,999.99"),
                       QStringLiteral("01/01/2026"),
                       QStringLiteral("23:59:59"),
                       QStringLiteral("  1"),
                       QStringLiteral("(12%)"),
                       QStringLiteral("$ -0.10"),
                       QString::fromLatin1(TextWidths::kChars)};
  // i runs 0, 7, …, 1995, which is 286 passes of four texts each. The picture strings go through
  // TRANSFORM, so the texts are the ones report columns actually print, with varying digit counts
  // and signs.
  for (int i = 0; i < 2000; i += 7) {
    texts << QString::fromStdString(TRANSFORM(i * 1.37, "@E 9,999,999.99", 2))
          << QString::fromStdString(TRANSFORM(-i * 11.1, "@E 9,999,999.99", 2))
          << QString::fromStdString(TRANSFORM(i * 101.0, "999,999.99", 2))
          << QString::number(100000 + i * 53);
  }
  // A fixed seed gives the same 3000 strings on every run, so a failing text reproduces.
  QRandomGenerator random(15);
  // kChars is a character array, so sizeof counts its terminating NUL. Taking one off keeps
  // bounded(n) on the real characters, indices 0 to n-1.
  const int n = static_cast<int>(sizeof(TextWidths::kChars)) - 1;
  for (int i = 0; i < 3000; ++i) {
    QString s;
    // Lengths run from 1 to 16, mixing every kChars character with every other in random order.
    for (int len = 1 + random.bounded(16); len > 0; --len) {
      s += QLatin1Char(TextWidths::kChars[random.bounded(n)]);
    }
    texts << s;
  }
  return texts;
}

struct FontCase {
  const char* name;
  RptFont font;
  int dpi;
};

// Makes gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class TextWidthsTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(TextWidthsTest, SumsEqualTheShapedWidthsOfNumbersDatesAndAmounts) {
  auto printer = testing::PdfPrinter(QStringLiteral("unused.pdf"));
  printer->setResolution(GetParam().dpi);
  PrinterFont font(GetParam().font, printer.get());
  TextWidths widths(font.font, printer.get());
  // Quick is only worth checking when the table was built as trusted for this font and device.
  ASSERT_TRUE(widths.Trusted());
  for (const QString& text : Texts()) {
    SCOPED_TRACE(text.toStdString());
    std::optional<int> quick = widths.Quick(text);
    ASSERT_TRUE(quick.has_value());
    // Equality, not closeness: a summed width that is off by even one device unit fails.
    EXPECT_EQ(*quick, font.metrics.horizontalAdvance(text));
  }
  // Letters are shaped (ligatures, contextual forms): no answer.
  EXPECT_FALSE(widths.Quick(QStringLiteral("12 fi")).has_value());
  EXPECT_FALSE(widths.Quick(QStringLiteral("1\u00e9")).has_value());
  EXPECT_EQ(widths.Quick(QString()), 0);
}

TEST_P(TextWidthsTest, EstimatesOfWordsStayWithinAWidestCharacterOfTheShapedWidth) {
  auto printer = testing::PdfPrinter(QStringLiteral("unused.pdf"));
  printer->setResolution(GetParam().dpi);
  PrinterFont font(GetParam().font, printer.get());
  TextWidths widths(font.font, printer.get());
  const QStringList texts = {
      QStringLiteral("Practica numero 12345"),   QStringLiteral("Consulta m\u00e9dica"),
      QStringLiteral("Oficina de afiliaciones"), QStringLiteral("AVENIDA PE\u00d1ALOZA 1111"),
      QStringLiteral("Fianza, flete y ruffian"), QStringLiteral("WAVE Tyr Yo L'T Te AV"),
      QStringLiteral("affiliate office ffl"),    QStringLiteral("\u00bfAlgo m\u00e1s?"),
      QStringLiteral("Ni\u00f1o / Se\u00f1ora"),
  };
  // The widest glyph of the font sets the tolerance, because kerning and ligatures shift a word's
  // width by less than that.
  const int margin = font.metrics.maxWidth();
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    std::optional<int> estimate = widths.Estimate(text);
    ASSERT_TRUE(estimate.has_value());
    const int shaped = font.metrics.horizontalAdvance(text);
    EXPECT_LE(shaped, *estimate + margin);
    EXPECT_GE(shaped, *estimate - margin);
  }
  // A character outside the table, or a tab, whose width depends on its position, gives no
  // estimate rather than a wrong one.
  EXPECT_FALSE(widths.Estimate(QStringLiteral("1\u20ac")).has_value());
  EXPECT_FALSE(widths.Estimate(QStringLiteral("a\tb")).has_value());
}

// The last argument names each instantiation by FontCase::name, so test names read as, for
// example, Fonts/TextWidthsTest.Times11/0.
INSTANTIATE_TEST_SUITE_P(
    Fonts, TextWidthsTest,
    ::testing::Values(
        FontCase{"Arial10At600", RptFont{}, 600}, FontCase{"Arial10At300", RptFont{}, 300},
        FontCase{"ArialBold12", RptFont::Points(QStringLiteral("ARIAL"), 12, true), 300},
        FontCase{"ArialNarrow8", RptFont{QStringLiteral("ARIAL"), -8, 3, false, false}, 600},
        FontCase{"Courier9", RptFont::Points(QStringLiteral("COURIER NEW"), 9), 300},
        FontCase{"Times11", RptFont::Points(QStringLiteral("TIMES NEW ROMAN"), 11), 600}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui
