#!/usr/bin/env bash
# Shows scripts/check-layers failing on each of its rules: a small tree that
# passes, then the same tree with one deliberate breach at a time, each of
# which must fail with its own message. Run by scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A repository that reads by name and stamps with its clock.
clean_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src/data/repositories"
  cat >"$work/src/data/repositories/probe_repository.cpp" <<'CPP'
#include "core/database/row.h"

// A comment may say columnText(0) or QDateTime::currentDateTime().
Probe probeOf(const db::Row& row) {
    return Probe{row.get<QString>("id"), row.get<std::optional<std::int64_t>>("qty")};
}
QString stamp(const Clock& clock) { return canonicalInstantText(clock.now()); }
CPP
}

expect_clean() {
  local output
  if ! output=$("$check" "$work/src" 2>&1); then
    echo "FAIL: the clean tree was refused: $output"
    failures=$((failures + 1))
  fi
}

# expect_breach NAME LINE MESSAGE [FILE]: the line added to the clean tree (to
# its repository, or to FILE below src) must fail with MESSAGE.
expect_breach() {
  local name=$1 line=$2 message=$3 file=${4:-data/repositories/probe_repository.cpp} output
  clean_tree
  mkdir -p "$(dirname "$work/src/$file")"
  printf '%s\n' "$line" >>"$work/src/$file"
  if output=$("$check" "$work/src" 2>&1); then
    echo "FAIL: $name passed the layer check"
    failures=$((failures + 1))
  elif ! grep -qF "$message" <<<"$output"; then
    echo "FAIL: $name failed without \"$message\": $output"
    failures=$((failures + 1))
  fi
}

clean_tree
expect_clean

by_position="reads a column by position"
expect_breach "a text read by position" '    const QString id = s.columnText(0);' "$by_position"
expect_breach "a nullable read by position" '    item.note = s.columnTextOrNull( 6 );' "$by_position"
expect_breach "a null test by position" '    if (!s.isNull(4)) {}' "$by_position"
expect_breach "a row read by position" '    const auto key = row.get<std::optional<QString>>(0);' "$by_position"

wall_clock="reads the wall clock"
expect_breach "the current UTC time" '    const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());' "$wall_clock"
expect_breach "today's date" '    const QDate today = QDate::currentDate();' "$wall_clock"
expect_breach "the process clock" '    const QString now = canonicalInstantText(Clock::system().now());' "$wall_clock"

# Core holds to both rules too: the session and sync engine read rows by name
# and take their time from the Clock they were given.
core_file=core/sync/probe_reader.cpp
expect_breach "a position read in core" '    const QString xid = s.columnText(0);' "$by_position" "$core_file"
expect_breach "a nullable position read in core" '    txn.firstSeq = s.columnIntOrNull(1).value_or(0);' \
  "$by_position" "$core_file"
expect_breach "the current time in core" '    const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());' \
  "$wall_clock" "$core_file"
expect_breach "a read of the process clock in core" '    const QDateTime now = Clock::system().now();' \
  "$wall_clock" "$core_file"

# Where the same lines belong to other rules, or to the machine's own time:
# the database layer itself, the clock and the log stamps, the kit; and core
# may hand the program's clock on without reading it.
clean_tree
mkdir -p "$work/src/core/database" "$work/src/core/utils" "$work/src/core/session" "$work/src/kit/probe"
printf '%s\n' 'std::int64_t firstInt(Statement& s) { return s.columnInt(0); }' \
  'QDateTime now() { return QDateTime::currentDateTime(); }' >"$work/src/core/database/probe_row.cpp"
for own in clock logger log_setup; do
  printf '%s\n' 'QDateTime now() { return QDateTime::currentDateTime(); }' \
    >"$work/src/core/utils/$own.cpp"
done
printf '%s\n' 'inline const Provider<Clock*> clockProvider{"clockProvider", [](Ref&) { return &Clock::system(); }};' \
  'Probe(std::shared_ptr<Pool> pool, Clock& clock = Clock::system());' >"$work/src/core/session/probe_providers.h"
printf '%s\n' 'QDate today() { return QDate::currentDate(); }' >"$work/src/kit/probe/probe_clock.cpp"
expect_clean

# Screens take their colours from the kit: a literal colour in src/features
# fails, the same line in the kit's theme does not.
feature_file="$work/src/features/probe/presentation/probe_screen.cpp"
expect_colour_breach() {
  local name=$1 line=$2 output
  clean_tree
  mkdir -p "$(dirname "$feature_file")"
  printf '%s\n' '#include "kit/theme/colour_roles.h"' \
    'QColor probeInk() { return Roles::accent.strong; }' "$line" >"$feature_file"
  if output=$("$check" "$work/src" 2>&1); then
    echo "FAIL: $name passed the layer check"
    failures=$((failures + 1))
  elif ! grep -qF "a literal colour in a screen" <<<"$output"; then
    echo "FAIL: $name failed without the colour message: $output"
    failures=$((failures + 1))
  fi
}
expect_colour_breach "a colour of numbers" '    p.fillRect(r, QColor(0xFB, 0xFD, 0xFE));'
expect_colour_breach "a local colour of numbers" '    QColor c(255, 255, 255);'
expect_colour_breach "a colour from a number" '    const QColor c = QColor::fromRgba(0xFF0087B7);'
expect_colour_breach "a named Qt colour" '    options.barrier = Qt::transparent;'
expect_colour_breach "a hex colour in a style sheet" \
  '    w->setStyleSheet(QStringLiteral("background: #E6F4F8; border-radius: 12px;"));'
expect_colour_breach "a named colour in a style sheet" \
  '    w->setStyleSheet(QStringLiteral("#box { background: white; }"));'
clean_tree
mkdir -p "$(dirname "$feature_file")" "$work/src/kit/theme"
printf '%s\n' '#include "kit/theme/colour_roles.h"' \
  'QColor probeInk(int r) { return QColor(r, r, r); }' \
  'QColor probeOf(uint rgb) { return QColor::fromRgba(0xFF000000u | rgb); }' \
  'QString probeCss() { return QStringLiteral("#%1").arg(cssColour(Roles::grip)); }' \
  '// A comment may say QColor(0xFF, 0, 0) or "#FF0000".' >"$feature_file"
printf '%s\n' 'const QColor probeGrip{0xD5, 0xDE, 0xE5};' 'const QColor probeNone = QColor(0, 0, 0, 0);' \
  >"$work/src/kit/theme/probe_tokens.h"
expect_clean

# The kit outside its theme takes its colours from the roles too.
kit_file="$work/src/kit/page/probe_part.cpp"
expect_kit_colour_breach() {
  local name=$1 line=$2 output
  clean_tree
  mkdir -p "$(dirname "$kit_file")"
  printf '%s\n' '#include "kit/theme/colour_roles.h"' "$line" >"$kit_file"
  if output=$("$check" "$work/src" 2>&1); then
    echo "FAIL: $name passed the layer check"
    failures=$((failures + 1))
  elif ! grep -qF "a literal colour" <<<"$output"; then
    echo "FAIL: $name failed without the colour message: $output"
    failures=$((failures + 1))
  fi
}
expect_kit_colour_breach "a kit part's colour of numbers" 'const QColor kProbeFill{0xFF, 0xF0, 0xE2};'
expect_kit_colour_breach "a kit part's named Qt colour" '    image.fill(Qt::transparent);'
expect_kit_colour_breach "a kit part's style sheet colour" \
  '    w->setStyleSheet(QStringLiteral("background: #D5DEE5; border-radius: 2px;"));'
clean_tree
mkdir -p "$(dirname "$kit_file")"
printf '%s\n' '#include "kit/theme/colour_roles.h"' 'const QColor& kProbeFill = Roles::warn.soft;' \
  '    image.fill(Roles::none());' >"$kit_file"
expect_clean

# Screens take roles, tones and styles, not the palette itself.
clean_tree
mkdir -p "$(dirname "$feature_file")"
printf '%s\n' '#include "kit/theme/tokens.h"' >"$feature_file"
if output=$("$check" "$work/src" 2>&1); then
  echo "FAIL: a screen including the palette passed the layer check"
  failures=$((failures + 1))
elif ! grep -qF "includes the palette" <<<"$output"; then
  echo "FAIL: a screen including the palette failed without its message: $output"
  failures=$((failures + 1))
fi

# A view says what a mark means, never its hue; comments, strings and the
# screens that pick the colours may name one.
view_file="$work/src/features/probe/application/probe_view.h"
expect_hue_breach() {
  local name=$1 line=$2 output
  clean_tree
  mkdir -p "$(dirname "$view_file")"
  printf '%s\n' '#include "kit/theme/tone.h"' "$line" >"$view_file"
  if output=$("$check" "$work/src" 2>&1); then
    echo "FAIL: $name passed the layer check"
    failures=$((failures + 1))
  elif ! grep -qF "a hue in a view" <<<"$output"; then
    echo "FAIL: $name failed without the hue message: $output"
    failures=$((failures + 1))
  fi
}
expect_hue_breach "a hue enumerator" 'enum class ProbeTone { plain, green, red };'
expect_hue_breach "a pale hue" '    ProbeInk ink = ProbeInk::paleRed;'
expect_hue_breach "a hue flag" '    bool orange = false;'
clean_tree
mkdir -p "$(dirname "$view_file")" "$(dirname "$feature_file")"
printf '%s\n' '#include "kit/theme/tone.h"' '// The green bars of the profit.' \
  '    Tone tone = Tone::ok;' '    QString label = QStringLiteral("red");' \
  '    bool greenish = false;' >"$view_file"
printf '%s\n' '#include "kit/theme/colour_roles.h"' \
  'QColor probeInk(bool green) { return green ? Roles::ok.base : Roles::ink.base; }' \
  >"$feature_file"
expect_clean

# Every captured write in src/data and src/features goes through the gate.
bare_write="a bare syncedTransaction"
expect_breach "a bare synced write" '    return db::syncedTransaction(*m_database, std::move(body));' "$bare_write"
expect_breach "a typed bare synced write" '    co_await db::syncedTransaction<Probe>(pool, body);' "$bare_write"
clean_tree
mkdir -p "$work/src/features/probe/application"
printf '%s\n' 'void save() { auto t = db::syncedTransaction(pool, body); }' \
  >"$work/src/features/probe/application/probe_view.cpp"
if "$check" "$work/src" >/dev/null 2>&1; then
  echo "FAIL: a bare synced write in a view passed the layer check"
  failures=$((failures + 1))
fi
# The gate itself and core may open the captured transaction.
clean_tree
mkdir -p "$work/src/data/gate" "$work/src/core/auth"
printf '%s\n' '    return db::syncedTransaction(pool, std::move(checked));' \
  >"$work/src/data/gate/guarded_write.h"
printf '%s\n' '    return db::syncedTransaction(pool, std::move(body));' \
  >"$work/src/core/auth/probe_log.cpp"
expect_clean

if [ "$failures" -gt 0 ]; then
  echo "check-layers self-test: $failures failure(s)"
  exit 1
fi
echo "check-layers self-test: passed"
