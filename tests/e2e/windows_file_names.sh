#!/usr/bin/env bash
# Runs the Windows program under Wine, in the locale LANG gives it, on copies of
# the example under names from several scripts, and checks that each output
# appears beside its input with the same bytes as a run on an ASCII name; then
# that "*.mid" is expanded by the program, "/?" shows the help, and a batch walks
# folders of such names.
#   windows_file_names.sh PROGRAM.exe EXAMPLE.mid SCRATCH
set -euo pipefail
program=$1; example=$2; scratch=$3/file-names-${LANG%%.*}
rm -rf "$scratch"; mkdir -p "$scratch"; cd "$scratch"
cp "$example" ascii.mid
wine "$program" ascii.mid 2>/dev/null
passed=0
# Japanese, German, French, an emoji (a surrogate pair in UTF-16), and 表, whose
# second byte in code page 932 is 0x5C, the backslash.
for name in ピアノ Größe café 🎵 表; do
  cp "$example" "$name.mid"
  status=0
  wine "$program" "$name.mid" 2> console.txt || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name.mid: exit status $status; console:"; iconv -f CP932 -t UTF-8 console.txt || cat console.txt; exit 1
  fi
  test -f "${name}_.mid" || { echo "no ${name}_.mid"; ls; exit 1; }
  cmp ascii_.mid "${name}_.mid"
  tr -d '\r' < console.txt | tail -n 1 | grep -qx "done."
  passed=$((passed + 1))
done

# The Windows shell leaves wildcards to the program; with several paths the last is read.
mkdir wild; cp "$example" wild/a.mid; cp "$example" wild/b.mid
(cd wild && wine "$program" '*.mid' 2>/dev/null)
test -f wild/b_.mid && test ! -e wild/a_.mid || { echo "'*.mid' was not expanded:"; ls wild; exit 1; }
passed=$((passed + 1))
wine "$program" '/?' 2>/dev/null | tr -d '\r' | grep -q "^  /T<n>"
passed=$((passed + 1))

# A batch walks a folder of such names (UTF-16 from the system), mirrors it into
# an output folder with -j 2, and a second run beside the inputs converts the same files.
mkdir -p tree/曲集/Größe tree/ピアノ
for name in tree/曲集/表.mid tree/曲集/Größe/café.MID tree/ピアノ/🎵.kar; do cp "$example" "$name"; done
echo "no MIDI" > tree/notes.txt
wine "$program" -b -j 2 -o out tree 2> console.txt || { echo "batch: exit status $?"; cat console.txt; exit 1; }
for name in 曲集/表.mid 曲集/Größe/café.MID ピアノ/🎵.kar; do
  cmp ascii_.mid "out/$name" || { echo "out/$name differs"; ls -R out; exit 1; }
done
tr -d '\r' < console.txt | tail -n 1 | grep -q "^batch: 3 in full, 0 partial, 0 failed, 0 skipped;"
wine "$program" --batch tree 2>/dev/null
wine "$program" --batch tree 2> console.txt
tr -d '\r' < console.txt | tail -n 1 | grep -q "^batch: 3 in full, 0 partial, 0 failed, 3 skipped;" ||
  { echo "second batch:"; cat console.txt; exit 1; }
cmp ascii_.mid "tree/ピアノ/🎵_.kar"
passed=$((passed + 1))
# Two names that a case-insensitive folder takes for one: the plan folds ASCII
# letters only, so É.mid and é.mid both go to out-folded; the second output must
# not replace the first, and fails naming it.
mkdir folded
cp "$example" folded/É.mid
cp "$example" folded/é.mid
status=0
wine "$program" -q -o out-folded folded 2> console.txt || status=$?
[ "$status" -eq 2 ] || { echo "folded names: exit status $status"; cat console.txt; exit 1; }
tr -d '\r' < console.txt | grep -q "^not converted: its output is that of folded" ||
  { echo "folded names: no refusal"; cat console.txt; exit 1; }
[ "$(ls out-folded | wc -l)" -eq 1 ] && cmp ascii_.mid out-folded/* || { echo "folded names:"; ls -la out-folded; exit 1; }
passed=$((passed + 1))
echo "windows file names ($LANG): $passed passed, 0 failed"
