// The browse list over an indexed table of 1,000,000 records against one of
// 10, offscreen: each frame renders the browse into an image with
// QWidget::render.
//   - Paint: one frame, nothing moved;
//   - Down: the Down key, then a frame (Home instead at the last row);
//   - PageDown: the Page Down key, then a frame (Home instead at the end);
//   - Jump: the scroll bar dragged to the middle, a frame, then Home and a
//     frame (the table's walk to the middle is what this row measures).
// The table is the nomenclator's layout (DIGITO N1, CODIGO N6, DESCRIP C60)
// opened shared with its tag "Codigo" controlling, as the look-up opens it.
// Items are frames.  See README.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "storage/engine.h"
#include "ui/browse/wbrowse.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d =
        fs::temp_directory_path() / ("prestadores-wbrowse-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string TablePath(int64_t n) { return (Dir() / ("NOM" + std::to_string(n))).string(); }

void EnsureTable(int64_t n) {
  static std::map<int64_t, bool> done;
  if (done[n]) return;
  done[n] = true;
  storage::Engine db;
  db.DBCREATE(TablePath(n),
              {{"DIGITO", 'N', 1, 0}, {"CODIGO", 'N', 6, 0}, {"DESCRIP", 'C', 60, 0}});
  db.DBUSEAREA(true, "", TablePath(n), "NOM", false);
  storage::WorkArea& t = db.Current();
  for (int64_t i = 0; i < n; ++i) {
    t.DBAPPEND();
    t.FieldPut("DIGITO", double(i % 7));
    t.FieldPut("CODIGO", double((i * 7919) % 1000000));
    t.FieldPut("DESCRIP", "PRACTICA NUMERO " + std::to_string(i));
  }
  t.ORDCREATE(TablePath(n), "Codigo", "STR(DIGITO,1)+STR(CODIGO,6)");
  db.DBCLOSEALL();
}

// A look-up's browse on the table, 600 by 400 pixels (about 20 rows).
struct Screen {
  storage::Engine db;
  std::unique_ptr<ui::TWBrowse> browse;
  QImage image{600, 400, QImage::Format_ARGB32_Premultiplied};

  explicit Screen(int64_t n) {
    EnsureTable(n);
    db.DBUSEAREA(true, "", TablePath(n), "NOMENAUX", true);
    db.Current().DBSETINDEX(TablePath(n));
    db.Current().ORDSETFOCUS("Codigo");
    db.Current().DBGOTOP();
    storage::WorkArea* t = &db.Current();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    browse = std::make_unique<ui::TWBrowse>(
        nullptr, &db,
        [t] {
          return QStringList{QString::number(t->GetNumber("DIGITO")),
                             QString::number(t->GetNumber("CODIGO")),
                             QString::fromLatin1(t->GetText("DESCRIP"))};
        },
        QStringList{QStringLiteral("Dígito"), QStringLiteral("Código"),
                    QStringLiteral("Descripción")},
        std::vector<int>{40, 60, 400}, ui::TWBrowse::ClickAction{}, &font, 0, 9615501);
    browse->resize(600, 400);
    browse->GoTop();
  }

  void Frame() { browse->render(&image); }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(browse.get(), &press);
  }
  bool AtEnd() {
    const QScrollBar* bar = browse->verticalScrollBar();
    return bar->value() >= bar->maximum();
  }
};

void BM_Paint(benchmark::State& state) {
  Screen s(state.range(0));
  for (auto _ : state) s.Frame();
  state.SetItemsProcessed(state.iterations());
}

void Move(benchmark::State& state, int key) {
  Screen s(state.range(0));
  for (auto _ : state) {
    s.Key(s.AtEnd() ? Qt::Key_Home : key);
    s.Frame();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Down(benchmark::State& state) { Move(state, Qt::Key_Down); }
void BM_PageDown(benchmark::State& state) { Move(state, Qt::Key_PageDown); }

void BM_Jump(benchmark::State& state) {
  Screen s(state.range(0));
  QScrollBar* bar = s.browse->verticalScrollBar();
  for (auto _ : state) {
    bar->setSliderPosition(bar->maximum() / 2);
    s.Frame();
    s.Key(Qt::Key_Home);
    s.Frame();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_Paint)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Down)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDown)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jump)->Arg(10)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return 0;
}
