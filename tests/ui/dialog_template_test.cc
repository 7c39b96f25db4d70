/*
 * Checks the dialog templates: they are listed and found by name in any case, and each carries its
 * size, font, caption and controls. It also checks that template order gives the tab-stop order,
 * and that bad lookups, duplicate ids and refused widgets throw a ProgrammingError naming the
 * culprit. The last test checks the dialog units that turn template rectangles into pixels from
 * the template font.
 */
#include "ui/dialog/dialog_template.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <set>

#include "ui/dialog/dialog.h"
#include "ui/dialog/screen_font.h"
#include "ui/get/get.h"

namespace ui {
namespace {

// Returns the controls' ids in template order, optionally only the tab stops. Unaddressed controls
// are skipped, since they have no id to tell them apart.
std::vector<int> Ids(const DialogTemplate& t, bool tab_stops_only) {
  std::vector<int> ids;
  for (const TemplateControl& c : t.controls) {
    if (c.id != kUnaddressed && (!tab_stops_only || c.TabStop())) ids.push_back(c.id);
  }
  return ids;
}

TEST(DialogTemplateTest, TemplatesCarrySizeFontCaptionAndControls) {
  // The expected names are in alphabetical order and upper case, while the dialogs below ask for
  // them in mixed case.
  EXPECT_EQ(TemplateNames(), (QStringList{"BUSQUEDA", "CARGA", "FORMA", "LISTA"}));
  const DialogTemplate& t = FindTemplate("Forma");  // names are found in any case
  EXPECT_EQ(t.name, QStringLiteral("FORMA"));
  EXPECT_EQ(t.size, QSize(387, 151));
  EXPECT_EQ(t.font_face, QStringLiteral("Arial"));
  EXPECT_EQ(t.font_points, 8);
  EXPECT_EQ(t.caption, QStringLiteral("Forma de Prueba"));
  ASSERT_EQ(t.controls.size(), 10u);
  EXPECT_EQ(t.controls[0].id, kUnaddressed);
  EXPECT_EQ(t.controls[0].cls, ControlClass::kButton);
  EXPECT_EQ(t.controls[0].style, ControlStyle::kGroup);
  EXPECT_EQ(t.controls[0].text, QStringLiteral(" Datos del Grupo "));
  EXPECT_EQ(t.controls[2].style, ControlStyle::kCenter);
  EXPECT_EQ(t.controls[2].text, QStringLiteral("Ingrese los Dos Números"));
  // Find looks a control up by its id, and rectangles stay in template dialog units, not pixels.
  EXPECT_EQ(t.Find(104)->rect, QRect(154, 101, 26, 14));
  EXPECT_EQ(t.Find(104)->style, ControlStyle::kRight);
  EXPECT_EQ(t.Find(103)->style, ControlStyle::kLeft);
  EXPECT_EQ(t.Find(540)->style, ControlStyle::kPush);
  EXPECT_EQ(t.Find(540)->text, QStringLiteral("&Salir"));

  const DialogTemplate& carga = FindTemplate("CARGA");
  EXPECT_EQ(carga.Find(312)->rect, QRect(345, 57, 26, 12));
  EXPECT_EQ(carga.Find(312)->style, ControlStyle::kCheck);
  EXPECT_EQ(carga.Find(312)->text, QStringLiteral(" (12)"));
  EXPECT_EQ(carga.Find(111)->cls, ControlClass::kBitmap);
  // A bitmap is not a tab stop, so the Ids helper below would skip 111 when asked for tab stops
  // only.
  EXPECT_FALSE(carga.Find(111)->TabStop());
  EXPECT_EQ(carga.Find(600)->cls, ControlClass::kBrowse);
}

// Control 101 comes after the buttons because it follows them in the template; the focus order is
// not sorted by id.
TEST(DialogTemplateTest, TemplateOrderIsTheFocusOrder) {
  // Fixed texts, groups and pictures are no tab stops.
  EXPECT_EQ(Ids(FindTemplate("FORMA"), true),
            (std::vector<int>{104, 105, 500, 540, 101, 102, 103}));
  EXPECT_EQ(Ids(FindTemplate("BUSQUEDA"), true), (std::vector<int>{600, 500, 540, 101, 102}));
}

TEST(DialogTemplateTest, ProgrammingErrorsNameTheCulprit) {
  // Returns the text of a ProgrammingError, or "no error" when nothing throws, so the find on that
  // string fails the expectation. Other exception types are not caught and fail the test.
  auto message = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const ProgrammingError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_NE(message([] { FindTemplate("LOGIN"); }).find("LOGIN"), std::string::npos);
  EXPECT_NE(message([] { TDialog d(std::nullopt, "Inexistente"); }).find("Inexistente"),
            std::string::npos);
  EXPECT_NE(message([] {
              // The same id on two lines is refused, and the message names the repeated id.
              ParseTemplate("X",
                            "DIALOG 10 10 \"Arial\" 8 \"x\"\n"
                            "7 EDIT LEFT 0 0 1 1 \"\"\n7 EDIT LEFT 0 0 1 1 \"\"\n");
            }).find("id 7"),
            std::string::npos);
  // Here the error must carry the template's own name "X", given to ParseTemplate, not text from
  // the faulty line.
  EXPECT_NE(message([] { ParseTemplate("X", "7 WINDOW LEFT 0 0 1 1 \"\"\n"); }).find("X"),
            std::string::npos);
  // Unlike id 7 above, the id 65535 may repeat on several lines without an error.
  EXPECT_NO_THROW(ParseTemplate("X",
                                "DIALOG 10 10 \"Arial\" 8 \"x\"\n"
                                "65535 STATIC LEFT 0 0 1 1 \"a\"\n"
                                "65535 STATIC LEFT 0 0 1 1 \"b\"\n"));

  TDialog d(std::nullopt, "Forma");
  double month = 0;
  TGet::Define(d, 104, Bind(month));
  EXPECT_NE(message([&] { TGet::Define(d, 104, Bind(month)); }).find("104"), std::string::npos);
  // A widget refused by the dialog is not left behind.
  for (int id : {104, 999}) {
    // A QPointer turns null when its widget is deleted. This checks that BindWidget destroys the
    // widget it rejects, both for an id already bound (104) and for an id missing from the
    // template (999).
    QPointer<QWidget> refused;
    EXPECT_NE(message([&] {
                auto w = std::make_unique<QWidget>();
                refused = w.get();
                d.BindWidget(id, std::move(w));
              }).find(id == 104 ? "twice" : "999"),
              std::string::npos);
    EXPECT_TRUE(refused.isNull()) << id;
  }
  EXPECT_NE(message([&] { TGet::Define(d, 999, Bind(month)); }).find("999"), std::string::npos);
}

TEST(DialogTemplateTest, DialogUnitsFollowTheTemplateFont) {
  // Both template faces resolve to the same installed family at the same pixel size.
  for (const char* face : {"Arial", "MS Sans Serif"}) {
    QFont f = TemplateFont(face, 8);
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans")) << face;
    EXPECT_EQ(f.pixelSize(), 11);
  }
  const DialogUnits u = UnitsFor(TemplateFont("Arial", 8));
  EXPECT_GE(u.char_width, 5);
  EXPECT_LE(u.char_width, 7);
  EXPECT_GE(u.char_height, 12);
  EXPECT_LE(u.char_height, 14);
  // Horizontal units are quarters of char_width and vertical units eighths of char_height. So x 4
  // becomes one char_width, width 40 becomes ten, y 8 becomes one char_height and height 16
  // becomes two.
  EXPECT_EQ(u.ToPixels(QRect(4, 8, 40, 16)),
            QRect(u.char_width, u.char_height, 10 * u.char_width, 2 * u.char_height));

  TDialog d(std::nullopt, "Lista");
  double n = 0;
  TGet* g = TGet::Define(d, 101, Bind(n));
  EXPECT_EQ(d.units().char_width, u.char_width);
  // A field's widget is placed at its template rectangle converted with the dialog's own units,
  // which match those of the template font.
  EXPECT_EQ(g->widget()->geometry(), u.ToPixels(QRect(26, 32, 26, 14)));
}

}  // namespace
}  // namespace ui
