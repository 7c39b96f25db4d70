/*
 * Each function returns a getter and setter pair capturing the variable by reference, so the
 * variable must outlive every control holding the accessor; each setter stores only a value of the
 * variable's own type.
 */
#include "ui/dialog/accessor.h"

#include <cmath>

namespace ui {

Accessor Bind(double& var) {
  return {[&var] { return storage::Value(var); },
          [&var](const storage::Value& v) {
            // A value of any other type is ignored and the variable keeps its old value.
            if (const double* d = std::get_if<double>(&v)) var = *d;
          }};
}

Accessor Bind(int& var) {
  return {[&var] { return storage::Value(static_cast<double>(var)); },
          [&var](const storage::Value& v) {
            // std::lround rounds halves away from zero: 2.5 becomes 3, -2.5 becomes -3.
            if (const double* d = std::get_if<double>(&v)) var = static_cast<int>(std::lround(*d));
          }};
}

Accessor Bind(std::string& var) {
  return {[&var] { return storage::Value(var); },
          [&var](const storage::Value& v) {
            if (const std::string* s = std::get_if<std::string>(&v)) {
              std::string t = *s;
              // With var "ab  " (four bytes), storing "xyz" gives "xyz ", and storing "abcdef"
              // gives "abcd".
              t.resize(var.size(), ' ');
              var = t;
            }
          }};
}

Accessor Bind(storage::Date& var) {
  return {[&var] { return storage::Value(var); },
          [&var](const storage::Value& v) {
            if (const storage::Date* d = std::get_if<storage::Date>(&v)) var = *d;
          }};
}

Accessor Bind(bool& var) {
  return {[&var] { return storage::Value(var); },
          [&var](const storage::Value& v) {
            if (const bool* b = std::get_if<bool>(&v)) var = *b;
          }};
}

Accessor Constant(storage::Value value) {
  // The empty setter makes this accessor read-only.
  return {[value] { return value; }, {}};
}

}  // namespace ui
