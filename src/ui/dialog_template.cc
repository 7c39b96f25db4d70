/*
 * Parses dialog template text into DialogTemplate values and keeps every template read in one
 * process-wide store keyed by upper-case name. AddTemplates only records a folder; the next
 * FindTemplate or TemplateNames call reads each folder not yet read, parsing every .dlg file with
 * ParseTemplate, so a later folder's template replaces an earlier one of the same name. A
 * malformed line throws ProgrammingError naming the template and line.
 */
#include "ui/dialog_template.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <map>
#include <set>

namespace ui {

namespace {

// Splits a line into words; a word in double quotes may hold blanks.
QStringList Words(const QString& line, bool* ok) {
  QStringList out;
  *ok = true;
  int i = 0;
  const int n = line.size();
  while (i < n) {
    if (line[i].isSpace()) {
      ++i;
      continue;
    }
    // A quoted word runs to the next quote, with no escape; e.g. 12 STATIC LEFT "Nombre y
    // apellido" gives four words, the last without its quotes. A quote left open clears ok and
    // ends the split.
    if (line[i] == '"') {
      int end = line.indexOf('"', i + 1);
      if (end < 0) {
        *ok = false;
        return out;
      }
      out << line.mid(i + 1, end - i - 1);
      i = end + 1;
    } else {
      int start = i;
      while (i < n && !line[i].isSpace()) ++i;
      out << line.mid(start, i - start);
    }
  }
  return out;
}

// Never returns, so callers go on as if the bad line had not been reached.
[[noreturn]] void Malformed(const QString& name, int line, const QString& why) {
  throw ProgrammingError(
      QStringLiteral("Dialog template %1, line %2: %3").arg(name).arg(line).arg(why).toStdString());
}

// Class and style are matched without regard to case, then each class admits only its own styles;
// c is written before that check, so a rejected pair still changes it.
bool ParseClass(const QString& cls, const QString& style, TemplateControl* c) {
  static const std::map<QString, ControlClass> classes = {{"EDIT", ControlClass::kEdit},
                                                          {"BUTTON", ControlClass::kButton},
                                                          {"STATIC", ControlClass::kStatic},
                                                          {"TWBROWSE", ControlClass::kBrowse},
                                                          {"TBITMAP", ControlClass::kBitmap}};
  static const std::map<QString, ControlStyle> styles = {
      {"LEFT", ControlStyle::kLeft},     {"RIGHT", ControlStyle::kRight},
      {"CENTER", ControlStyle::kCenter}, {"PUSH", ControlStyle::kPush},
      {"CHECK", ControlStyle::kCheck},   {"GROUP", ControlStyle::kGroup},
      {"-", ControlStyle::kNone}};
  auto k = classes.find(cls.toUpper());
  auto s = styles.find(style.toUpper());
  if (k == classes.end() || s == styles.end()) return false;
  c->cls = k->second;
  c->style = s->second;
  switch (c->cls) {
    case ControlClass::kEdit:
      return c->style == ControlStyle::kLeft || c->style == ControlStyle::kRight;
    case ControlClass::kButton:
      return c->style == ControlStyle::kPush || c->style == ControlStyle::kCheck ||
             c->style == ControlStyle::kGroup;
    case ControlClass::kStatic:
      return c->style == ControlStyle::kLeft || c->style == ControlStyle::kRight ||
             c->style == ControlStyle::kCenter;
    default:
      return c->style == ControlStyle::kNone;
  }
}

struct Store {
  std::map<QString, DialogTemplate> by_name;  // upper-case names
  std::vector<QString> folders;               // every folder added
  // Counts folders already parsed, so a later look-up reads only those added since.
  size_t read = 0;                            // folders read so far
};

Store& Templates() {
  static Store store;
  return store;
}

// Reads the folders added since the last look-up.  Resources compiled into
// a program register themselves while it starts, so a folder is read on the
// first look-up rather than when it is added.
Store& ReadTemplates() {
  Store& s = Templates();
  for (; s.read < s.folders.size(); ++s.read) {
    const QString& folder = s.folders[s.read];
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.dlg")}, QDir::Files)) {
      QFile f(folder + '/' + file);
      if (!f.open(QIODevice::ReadOnly)) continue;
      // Strips the four characters of ".dlg"; e.g. "clientes.dlg" gives CLIENTES. A file that
      // cannot be opened is skipped without error.
      const QString name = file.left(file.size() - 4).toUpper();
      // A throw from ParseTemplate leaves read at this folder, so the next look-up tries the whole
      // folder again.
      s.by_name.insert_or_assign(name, ParseTemplate(name, QString::fromUtf8(f.readAll())));
    }
  }
  return s;
}

}  // namespace

bool TemplateControl::TabStop() const {
  switch (cls) {
    case ControlClass::kEdit:
    case ControlClass::kBrowse:
      return true;
    case ControlClass::kButton:
      // A GROUP button is only a frame and takes no focus.
      return style != ControlStyle::kGroup;
    default:
      return false;
  }
}

const TemplateControl* DialogTemplate::Find(int id) const {
  // Many controls may share kUnaddressed, so it never identifies one.
  if (id == kUnaddressed) return nullptr;
  for (const TemplateControl& c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

DialogTemplate ParseTemplate(const QString& name, const QString& text) {
  DialogTemplate t;
  t.name = name.toUpper();
  bool header = false;
  std::set<int> ids;
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    // Lines are trimmed first, so an indented '#' line is a comment too.
    if (line.isEmpty() || line.startsWith('#')) continue;
    bool ok = false;
    const QStringList w = Words(line, &ok);
    if (!ok) Malformed(t.name, i + 1, QStringLiteral("unterminated text"));
    // w is never empty here: a trimmed non-empty line whose quotes close always yields at least
    // one word.
    if (w[0].toUpper() == QLatin1String("DIALOG")) {
      bool a = false, b = false, c = false;
      // A second DIALOG line is as bad as a wrong field count; the header may come after controls,
      // though.
      if (header || w.size() != 6) Malformed(t.name, i + 1, QStringLiteral("bad DIALOG line"));
      t.size = QSize(w[1].toInt(&a), w[2].toInt(&b));
      t.font_face = w[3];
      t.font_points = w[4].toInt(&c);
      t.caption = w[5];
      if (!a || !b || !c) Malformed(t.name, i + 1, QStringLiteral("bad DIALOG line"));
      header = true;
      continue;
    }
    // Any line other than DIALOG is a control: id, class, style, x, y, width, height, text.
    if (w.size() != 8) Malformed(t.name, i + 1, QStringLiteral("a control needs 8 fields"));
    TemplateControl c;
    // All five numbers are converted before any is checked; any failure gives the same message.
    bool nums[5];
    c.id = w[0].toInt(&nums[0]);
    c.rect = QRect(w[3].toInt(&nums[1]), w[4].toInt(&nums[2]), w[5].toInt(&nums[3]),
                   w[6].toInt(&nums[4]));
    for (bool n : nums) {
      if (!n) Malformed(t.name, i + 1, QStringLiteral("bad number"));
    }
    if (!ParseClass(w[1], w[2], &c)) {
      Malformed(t.name, i + 1, QStringLiteral("bad class or style %1 %2").arg(w[1], w[2]));
    }
    c.text = w[7];
    // Only kUnaddressed may repeat; set insertion reports whether the id was new.
    if (c.id != kUnaddressed && !ids.insert(c.id).second) {
      Malformed(t.name, i + 1, QStringLiteral("id %1 occurs twice").arg(c.id));
    }
    t.controls.push_back(c);
  }
  // With no header line to point at, the last line number is given.
  if (!header) Malformed(t.name, lines.size(), QStringLiteral("no DIALOG line"));
  return t;
}

void AddTemplates(const QString& folder) {
  Store& s = Templates();
  // A folder added twice is kept once and so read once.
  if (std::find(s.folders.begin(), s.folders.end(), folder) == s.folders.end()) {
    s.folders.push_back(folder);
  }
}

const DialogTemplate& FindTemplate(const QString& name) {
  // Pending folders are read first, so a template added since the last look-up is found.
  const Store& s = ReadTemplates();
  auto it = s.by_name.find(name.toUpper());
  if (it == s.by_name.end()) {
    throw ProgrammingError(
        QStringLiteral("Dialog template %1 does not exist").arg(name).toStdString());
  }
  return it->second;
}

QStringList TemplateNames() {
  QStringList names;
  // The map keeps names sorted and upper case.
  for (const auto& [name, t] : ReadTemplates().by_name) names << name;
  return names;
}

}  // namespace ui
