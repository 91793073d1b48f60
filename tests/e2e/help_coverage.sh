#!/usr/bin/env bash
# Every option that `prog93 --help` and each `prog93 SUBCOMMAND --help` list,
# with its short form, is described in the man page and offered by the bash
# completion after that subcommand; every subcommand (help too, and after it
# the others), every part number of `prog93 list` and every back-end of
# `prog93 list --ports` is completed, and the man page's --port lists those
# back-ends and no other; the man
# page renders without a warning.
# Usage: help_coverage.sh PATH-TO-PROG93
set -euo pipefail

# The completion asks the program it completes for the part numbers.
source "$(dirname "$0")/lib/prog93_on_path.sh" "$1"
man_page=$root/docs/prog93.1
completion=$root/packaging/bash-completion/prog93
failures=0
fail() { echo "help_coverage.sh: $*" >&2; failures=$((failures + 1)); }

# The long options of one --help text, one per line (-h,--help gives --help).
options_of() { sed -n 's/^ \{1,\}\(-[a-z],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p'; }
# The short forms of one --help text with their long names: -c,--chip.
short_forms_of() { sed -n 's/^ \{1,\}\(-[a-z],--[a-z0-9-]*\).*/\1/p'; }
# The subcommands that the program's --help lists.
subcommands_of() { sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'; }

# What the completion offers for the words of a command line being typed.
completions() {
  bash -c '
    source "$1"
    COMP_WORDBREAKS=$'"'"' \t\n"\x27><=;|&(:'"'"'
    COMP_LINE=$2 COMP_POINT=${#2}
    _prog93
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$1"
}

# An option in roff source: every hyphen escaped, and not the front of a
# longer option (--sim is not --sim-dir).
in_man_page() { grep -qP -- "$(printf '%s' "$1" | sed 's/-/\\\\-/g')(?![a-z0-9\\\\])" "$man_page"; }

top_help=$("$binary" --help)
subcommands=$(subcommands_of <<<"$top_help")
[ -n "$subcommands" ] || fail "no subcommands found in prog93 --help"

offered=$(completions "prog93 ")
grep -qx help <<<"$offered" || fail "the completion does not offer the subcommand help"
grep -q 'prog93 help' <<<"$top_help" || fail "prog93 --help does not tell of prog93 help"
grep -qw "prog93 help" "$man_page" || fail "the man page does not describe prog93 help"
after_help=$(completions "prog93 help ")
for sub in $subcommands; do
  grep -qx -- "$sub" <<<"$after_help" || fail "the completion does not offer $sub after help"
done
grep -qx -- -l <<<"$(completions "prog93 -")" || fail "the completion does not offer -l"
grep -q 'prog93 -l' <<<"$top_help" || fail "prog93 --help does not tell of prog93 -l"
grep -q 'prog93 \\-l' "$man_page" || fail "the man page does not describe prog93 -l"
for sub in $subcommands; do
  grep -qx -- "$sub" <<<"$offered" || fail "the completion does not offer the subcommand $sub"
  grep -qw "prog93 $sub" "$man_page" || fail "the man page does not describe prog93 $sub"
done

for sub in "" $subcommands; do
  if [ -z "$sub" ]; then help=$top_help; label=prog93; else help=$("$binary" "$sub" --help); label="prog93 $sub"; fi
  options=$(options_of <<<"$help")
  [ -n "$options" ] || fail "no options found in $label --help"
  offered=$(completions "prog93 ${sub:+$sub }--")
  for option in $options; do
    in_man_page "$option" || fail "$label: the man page does not mention $option"
    grep -qx -- "$option" <<<"$offered" || fail "$label: the completion does not offer $option"
  done
  for option in $offered; do
    grep -qx -- "$option" <<<"$options" || fail "$label: the completion offers $option, which --help does not list"
  done
  offered=$(completions "prog93 ${sub:+$sub }-")
  for pair in $(short_forms_of <<<"$help"); do
    short=${pair%%,*} long=${pair#*,}
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$short, $long")" "$man_page" ||
      fail "$label: the man page does not give $short beside $long"
    grep -qx -- "$short" <<<"$offered" || fail "$label: the completion does not offer $short"
  done
done

# The lists that the completion and the man page write out by hand, against
# the program's tables: the subcommands, their usage lines, the chip types and
# the file formats.
program_subcommands=$(printf '%s\n' $subcommands help | sort)
[ "$(completions "prog93 " | sort)" = "$program_subcommands" ] ||
  fail "the completion offers the subcommands $(completions "prog93 " | xargs), the program has $(xargs <<<"$program_subcommands")"
man_subcommands=$(sed -n '/^With a subcommand$/,/^it works from scripts/p' "$man_page" | grep -oP '^\.(RB|BR|B) (\( )?\K[a-z]+' | sort)
[ "$man_subcommands" = "$(sort <<<"$subcommands")" ] ||
  fail "the man page's DESCRIPTION lists the subcommands $(xargs <<<"$man_subcommands"), the program has $(xargs <<<"$subcommands")"
for sub in $(sed -n 's/^  prog93 \([a-z][a-z0-9-]*\).*/\1/p' <<<"$top_help"); do
  [ "$sub" = help ] || grep -qx -- "$sub" <<<"$subcommands" ||
    fail "prog93 --help gives a usage line of $sub, which is no subcommand"
done
for sub in $subcommands; do
  usage=$(grep -E "^  prog93 $sub( |\$)" <<<"$top_help") || { fail "prog93 --help gives no usage line of $sub"; continue; }
  sub_options=$(options_of <<<"$("$binary" "$sub" --help)")
  for option in $(grep -oE -- '--[a-z0-9-]+' <<<"$usage"); do
    grep -qx -- "$option" <<<"$sub_options" || fail "the usage line of $sub gives $option, which prog93 $sub --help does not list"
  done
done

chip_types=$("$binary" list | awk 'NR > 1 { print $2 }' | sort -u)
[ "$(bash -c 'source "$1"; printf "%s\n" $_prog93_chips' _ "$completion" | sort)" = "$chip_types" ] ||
  fail "the completion's chip types are not those of prog93 list: $(xargs <<<"$chip_types")"
chip_entry=$(sed -n '/^\.BI "\\-c, \\-\\-chip " chip$/,/^\.TP$/p' "$man_page")
for chip in $chip_types; do
  grep -qE "^\.BR? $chip( |\$)" <<<"$chip_entry" || fail "the man page's --chip does not list the chip type $chip"
done

# The formats as the program's messages name them: "give tvk, bin, hex or
# srec", "the name must end in .tvk, .bin, ...".
words_of_list() { sed 's/,/ /g; s/ or / /g' | xargs -n 1; }
refusal() { "$binary" "$@" 2>&1 || true; }
formats=$(refusal convert --in-format nonesuch in out | sed -n 's/.* is not a file format; give \(.*\)\. See .*/\1/p' | words_of_list)
extensions=$(refusal convert in.nonesuch out.bin | sed -n 's/.*the name must end in \(.*\), or .*/\1/p' | words_of_list)
[ -n "$formats" ] && [ -n "$extensions" ] || fail "the program's messages name no file formats or extensions"
[ "$(completions "prog93 read --format " | sort)" = "$(sort <<<"$formats")" ] ||
  fail "the completion's formats after --format are not the program's: $(xargs <<<"$formats")"
format_entry=$(sed -n '/^\.BI "\\-f, \\-\\-format " format$/,/^\.TP$/p' "$man_page")
formats_section=$(sed -n '/^\.SH FILE FORMATS$/,/^\.SH KEY SCRIPTS$/p' "$man_page")
for format in $formats; do
  grep -qE "^\.BR? $format( |\$)" <<<"$format_entry" || fail "the man page's --format does not list $format"
  grep -qF "\" (\" $format )" <<<"$formats_section" || fail "the man page's FILE FORMATS does not describe $format"
done
for extension in $extensions; do
  grep -qwF -- "$extension" <<<"$formats_section" || fail "the man page's FILE FORMATS does not give $extension"
done
[ "$(grep -c '^\.TP$' <<<"$formats_section")" -eq "$(wc -l <<<"$formats")" ] ||
  fail "the man page's FILE FORMATS describes another number of formats than the program's $(wc -l <<<"$formats")"

# The simulated chips, as the program's refusal of a wrong --sim-chips names
# them, against the completion after --sim-chips and the man page.
sim_chips=$(refusal read --sim-chips nonesuch x.bin | sed -n 's/.*, each one of \(.*\)\. See .*/\1/p' | words_of_list)
[ -n "$sim_chips" ] || fail "the program's refusal of --sim-chips names no chips"
offered=$(completions "prog93 read --sim-chips " | tr -d , | tr '[:lower:]' '[:upper:]' | sort)
[ "$offered" = "$(tr '[:lower:]' '[:upper:]' <<<"$sim_chips" | sort)" ] ||
  fail "the completion's chips after --sim-chips are not the simulator's: $(xargs <<<"$sim_chips")"
sim_entry=$(sed -n '/^\.BI \\-\\-sim\\-chips " a,b"$/,/^\.TP$/p' "$man_page")
for chip in $chip_types; do
  grep -qE "^\.BR? $chip( |\$)" <<<"$sim_entry" || fail "the man page's --sim-chips does not list the chip $chip"
done

offered=$(completions "prog93 write --chip ")
for part in $("$binary" list | awk 'NR > 1 { print $1 }'); do
  grep -qx -- "$part" <<<"$offered" || fail "the completion does not offer the part number $part after --chip"
done

# --chip auto, the chip the probe finds, where the program takes it: after
# --chip and --to-chip of the subcommands on a chip, not of convert.
for line in "read --chip " "copy --from 1 --to 2 --to-chip "; do
  grep -qx auto <<<"$(completions "prog93 $line")" || fail "the completion does not offer auto after prog93 $line"
  # Read whole first: grep -q would close the pipe at its match, and a help
  # that cannot be written whole is an error of its own.
  grep -q 'auto' <<<"$("$binary" ${line%% *} --help)" || fail "prog93 ${line%% *} --help does not tell of --chip auto"
done
grep -qx auto <<<"$(completions "prog93 convert --chip ")" && fail "the completion offers auto after convert --chip"
refusal convert --chip auto in.bin out.hex | grep -q 'convert uses no programmer' ||
  fail "convert does not refuse --chip auto"
grep -q '^\.B auto$' <<<"$chip_entry" || fail "the man page's --chip does not describe auto"

# Every back-end of this build, as list --ports names it, is offered after
# --port (a name alone or with its argument: ppdev:/dev/parport0).
offered=$(completions "prog93 --port ")
backends=$("$binary" list --ports | sed -n '/: not built: /d; s/^--port \([a-z0-9]*\).*/\1/p')
[ -n "$backends" ] || fail "prog93 list --ports names no back-end"
for backend in $backends; do
  grep -qE -- "^$backend(:|\$)" <<<"$offered" || fail "the completion does not offer the back-end $backend after --port"
done
# Both ways: the completion and the man page's --port name no back-end that
# the program's table lacks (built or not), and the man page names every one.
all_backends=$("$binary" list --ports | sed -n 's/^--port \([a-z0-9]*\).*/\1/p' | sort)
offered_backends=$(sed 's/:.*//' <<<"$offered" | sort -u)
not_backends=$(comm -13 <(echo "$all_backends") <(echo "$offered_backends"))
[ -z "$not_backends" ] ||
  fail "the completion offers after --port $(xargs <<<"$not_backends"), which list --ports does not name"
port_entry=$(sed -n '/^\.BI \\-\\-port " port"$/,/^\.RE$/p' "$man_page")
# Each back-end is a tagged paragraph: the line after a .TP.
man_backends=$(awk 'tagged { print } { tagged = $0 == ".TP" }' <<<"$port_entry" | grep -oP '^\.(B|BI|BR) \K[a-z0-9]+' | sort -u)
[ "$man_backends" = "$all_backends" ] ||
  fail "the man page's --port describes the back-ends $(xargs <<<"$man_backends"), the program has $(xargs <<<"$all_backends")"

warnings=$(groff -man -t -ww -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "the man page gives groff warnings: $warnings"

[ "$failures" -eq 0 ] || exit 1
echo "help_coverage.sh: the man page and the completion cover every option of $(wc -w <<<"$subcommands") subcommands and the program"
