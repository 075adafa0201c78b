#!/usr/bin/env bash
# Starts the built standalone application with hostile files in every place it reads XML from as
# it starts: the wrapper's own settings naming a FIFO in a DOCTYPE and using an entity (JUCE's
# reader would open the FIFO to look for it, and wait for ever), the shared MIDI map with an entity that refers to itself (JUCE's reader would recurse
# until the stack overflows), the editor settings with nesting hidden behind a stray quote, and
# the pad templates 100,000 levels deep. Its window must come up as standalone-window-check.sh
# checks it; the wrapper's settings must be kept aside byte for byte and every other file left
# as it was.
#
#   standalone-hostile-files-check.sh "path/to/VORN TARNELO"
set -euo pipefail

app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "hostile files check: $*" >&2
    exit 1
}

home="$work/home"
product="$home/Music/Kelmwright/VORN TARNELO"
wrapper="$home/.config/VORN TARNELO.settings"
editor="$home/.config/Kelmwright/VORN TARNELO.settings"
map="$product/MIDI Map.xml"
templates="$product/Pad Templates.xml"
mkdir -p "$product" "$home/.config/Kelmwright" "$work/kept"
mkfifo "$work/fifo"

printf '<!DOCTYPE PROPERTIES SYSTEM "%s"><PROPERTIES><VALUE name="lastStateFile" val="&e;"/></PROPERTIES>' \
    "$work/fifo" >"$wrapper"
printf '<?xml version="1.0"?><!DOCTYPE MIDI_MAP [<!ENTITY a "x&a;">]><MIDI_MAP>&a;</MIDI_MAP>' >"$map"
{ printf "<PROPERTIES><a'>"; for _ in $(seq 1000); do printf '<b><b><b><b><b><b><b><b><b><b>'; done; printf "'>"; } >"$editor"
{ printf '<PADTEMPLATES>'; for _ in $(seq 10000); do printf '<b><b><b><b><b><b><b><b><b><b>'; done; } >"$templates"
for f in "$wrapper" "$map" "$editor" "$templates"; do
    cp "$f" "$work/kept/$(basename "$f").$(basename "$(dirname "$f")")"
done

STANDALONE_HOME="$home" bash "$here/standalone-window-check.sh" "$app" || fail "the window did not come up as it should"

aside="$wrapper.unreadable"
[ -f "$aside" ] || fail "the wrapper's settings were not kept aside as $aside"
cmp -s "$aside" "$work/kept/VORN TARNELO.settings..config" || fail "the wrapper's settings kept aside are not what they were"
[ -p "$work/fifo" ] || fail "the FIFO is gone"
cmp -s "$map" "$work/kept/MIDI Map.xml.VORN TARNELO" || fail "the MIDI map file changed"
cmp -s "$editor" "$work/kept/VORN TARNELO.settings.Kelmwright" || fail "the editor settings changed"
cmp -s "$templates" "$work/kept/Pad Templates.xml.VORN TARNELO" || fail "the pad templates file changed"
echo "hostile files kept as they were; the wrapper's settings kept aside as $(basename "$aside")"
