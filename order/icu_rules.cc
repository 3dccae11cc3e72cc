// The tailoring's rules in ICU's rule syntax, made from collation_tailoring.h.
#include "order/icu_rules.h"

#include "order/collation_tailoring.h"

namespace quorvel {
namespace {

// Appends c to rules as a literal: quoted, and the apostrophe doubled, as
// the rule syntax requires for controls and syntax characters.
void AppendLiteral(std::u16string& rules, char16_t c) {
  if (c == u'\'') {
    rules += u"''";
  } else {
    rules += u'\'';
    rules += c;
    rules += u'\'';
  }
}

std::u16string MakeRules() {
  std::u16string rules = u"&";
  AppendLiteral(rules, char16_t(kTailoredOrder[0]));
  for (char c : kTailoredOrder.substr(1)) {
    rules += u" < ";
    AppendLiteral(rules, char16_t(c));
  }
  rules += u" &[last primary ignorable]";
  for (char16_t c : kSecondaryOnly) {
    rules += u" << ";
    AppendLiteral(rules, c);
  }
  return rules;
}

}  // namespace

const std::u16string& TailoringRules() {
  static const std::u16string rules = MakeRules();
  return rules;
}

}  // namespace quorvel
