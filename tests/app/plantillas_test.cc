// The program's dialog templates as the toolkit reads them: sizes, fonts,
// captions, controls and focus order, and texts that fit their controls.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "template_texts.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog_template.h"
#include "ui/window/window.h"

namespace ui {
namespace {

// Keeps template order, which the focus-order test relies on; controls with no address are
// skipped, and with tab_stops_only so are those that take no tab stop.
std::vector<int> Ids(const DialogTemplate& t, bool tab_stops_only) {
  std::vector<int> ids;
  for (const TemplateControl& c : t.controls) {
    if (c.id != kUnaddressed && (!tab_stops_only || c.TabStop())) ids.push_back(c.id);
  }
  return ids;
}

// Some asked names differ in case from the stored name ("AcercaDe", "practicas"), so the look-up
// must match regardless of case.
TEST(PlantillasTest, TenTemplatesWithSizeFontAndCaption) {
  struct Case {
    const char* asked;
    const char* name;
    int w, h;
    const char* face;
    QString caption;
    // A set, because only membership is checked here; order is checked by
    // TemplateOrderIsTheFocusOrder.
    std::set<int> ids;
  } cases[] = {
      {"AcercaDe",
       "ACERCADE",
       253,
       101,
       "MS Sans Serif",
       "Acerca del Sistema Presentación de Facturación",
       {21, 117, 101, 540}},
      {"BuscaDiag",
       "BUSCADIAG",
       423,
       271,
       "Arial",
       "Consulta y Selección de Diagnósticos",
       {199, 600, 101, 102, 500, 530, 540}},
      {"BuscaNomencla",
       "BUSCANOMENCLA",
       423,
       271,
       "Arial",
       "Consulta y Selección de Codigo de Nomenclador",
       {199, 600, 101, 102, 103, 500, 530, 540}},
      {"ConsultaFechas",
       "CONSULTAFECHAS",
       253,
       101,
       "MS Sans Serif",
       "Fechas de Actualización",
       {21, 117, 101, 102, 540}},
      {"Genera",
       "GENERA",
       387,
       151,
       "Arial",
       "Generación de Nuevo Archivo De Facturación",
       {101, 102, 103, 104, 105, 500, 540}},
      {"Muestra",
       "MUESTRA",
       423,
       287,
       "Arial",
       "Mantenimiento De Facturaciones",
       {101, 102, 103, 600, 500, 510, 520, 550, 530, 560, 580, 570, 540}},
      {"MuestraBusca",
       "MUESTRABUSCA",
       423,
       308,
       "Arial",
       "Mantenimiento De Facturaciónes",
       {101, 102, 103, 600, 400, 401, 500, 510, 520, 530, 540}},
      {"Personales",
       "PERSONALES",
       430,
       271,
       "Arial",
       "Registración de Datos Personales del Prestador",
       {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 500,
        540}},
      {"practicas",
       "PRACTICAS",
       390,
       332,
       "Arial",
       "Carga de Bonos y/o Practicas",
       {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
        115, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 127, 128, 301,
        302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 500, 540, 600}},
      {"Revision",
       "REVISION",
       423,
       262,
       "Arial",
       "Revisar el Mes",
       {101, 102, 103, 600, 510, 530, 540}},
  };
  // Collected in the order of cases, so TemplateNames must list exactly these ten in this same
  // order.
  QStringList names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogTemplate& t = FindTemplate(QString::fromLatin1(c.asked));
    names << c.name;
    EXPECT_EQ(t.name, QString::fromLatin1(c.name));
    EXPECT_EQ(t.size, QSize(c.w, c.h));
    EXPECT_EQ(t.font_face, QString::fromLatin1(c.face));
    EXPECT_EQ(t.font_points, 8);
    EXPECT_EQ(t.caption, c.caption);
    const std::vector<int> ids = Ids(t, false);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), c.ids);
  }
  EXPECT_EQ(TemplateNames(), names);
}

TEST(PlantillasTest, ControlsCarryClassStyleRectangleAndText) {
  const DialogTemplate& t = FindTemplate("ACERCADE");
  // Seven controls though only four ids are addressed; the fixed texts are checked by their
  // position in controls.
  ASSERT_EQ(t.controls.size(), 7u);
  const TemplateControl& bitmap = *t.Find(21);
  // The picture at 21 is a push button in the template, not a bitmap control.
  EXPECT_EQ(bitmap.cls, ControlClass::kButton);
  EXPECT_EQ(bitmap.style, ControlStyle::kPush);
  EXPECT_EQ(bitmap.rect, QRect(5, 8, 59, 62));
  EXPECT_EQ(t.Find(117)->style, ControlStyle::kGroup);
  EXPECT_EQ(t.controls[2].text, QStringLiteral("Sistema de Presentación de Facturación"));
  EXPECT_EQ(t.controls[2].style, ControlStyle::kCenter);
  EXPECT_EQ(t.controls[4].rect, QRect(85, 30, 157, 8));
  EXPECT_EQ(t.Find(101)->rect, QRect(160, 61, 83, 8));
  EXPECT_EQ(t.Find(540)->text, QStringLiteral("&Salir"));

  const DialogTemplate& p = FindTemplate("PERSONALES");
  EXPECT_EQ(p.Find(101)->style, ControlStyle::kRight);
  EXPECT_EQ(p.Find(103)->rect, QRect(98, 32, 282, 14));
  EXPECT_EQ(p.Find(103)->style, ControlStyle::kLeft);
  EXPECT_EQ(p.Find(117)->rect, QRect(280, 217, 17, 14));
  EXPECT_EQ(p.Find(500)->rect, QRect(156, 250, 72, 14));
  EXPECT_EQ(FindTemplate("PRACTICAS").Find(312)->rect, QRect(345, 57, 26, 12));
  // The leading blank is part of the label text.
  EXPECT_EQ(FindTemplate("PRACTICAS").Find(312)->text, QStringLiteral(" (12)"));
  EXPECT_EQ(FindTemplate("PRACTICAS").Find(124)->cls, ControlClass::kBitmap);
  // A bitmap takes no tab stop, which is why 124 is in the id set above but missing from the focus
  // order below.
  EXPECT_FALSE(FindTemplate("PRACTICAS").Find(124)->TabStop());
  EXPECT_EQ(FindTemplate("MUESTRA").Find(600)->cls, ControlClass::kBrowse);
}

TEST(PlantillasTest, TemplateOrderIsTheFocusOrder) {
  // Focus starts at 104; 101 to 103 come last, and 123 closes the cycle.
  EXPECT_EQ(Ids(FindTemplate("PRACTICAS"), true),
            (std::vector<int>{104, 105, 106, 107, 108, 109, 110, 127, 128, 112, 114, 116,
                              118, 120, 122, 125, 126, 500, 540, 600, 301, 302, 303, 304,
                              305, 306, 307, 308, 309, 310, 311, 312, 101, 102, 103, 123}));
  // In the diagnosis look-up the browse is the first tab stop, and the two text fields come after
  // the buttons.
  EXPECT_EQ(Ids(FindTemplate("BUSCADIAG"), true), (std::vector<int>{600, 500, 530, 540, 101, 102}));
  EXPECT_EQ(Ids(FindTemplate("BUSCANOMENCLA"), true),
            (std::vector<int>{101, 102, 103, 500, 530, 540, 600}));
  // The month field is the first tab stop of the new-month dialog.
  EXPECT_EQ(Ids(FindTemplate("GENERA"), true).front(), 104);
}

// Under the program's style sheet (balloon tool tips) every caption and fixed
// text of every template keeps its font and fits its control.
TEST(PlantillasTest, TextsKeepTheirFontAndFitUnderTheStyleSheet) {
  // Balloon tips change the style sheet the texts are measured under; Restore turns them off on
  // any way out of the test, a failed assertion included.
  SETBALLOON(true);
  struct Restore {
    ~Restore() { SETBALLOON(false); }
  } restore;
  for (const QString& name : TemplateNames()) {
    // The callback runs on each dialog before its texts are measured, so bound controls can be
    // given a value first.
    testing::ExpectTemplateTextsFit(name, [&name](TDialog& d) {
      if (name == QLatin1String("ACERCADE")) {  // the version text on a bound label
        // ACERCADE's 101 is a label bound to a value, so it needs a text before it can be
        // measured.
        TSay::Define(d, 101, [] { return storage::Value(std::string("Version Noviembre/09")); });
      }
    });
  }
}

}  // namespace
}  // namespace ui
