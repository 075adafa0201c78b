#!/usr/bin/env bash
# Starts the built standalone application twice with hostile files in every place it reads XML
# from as it starts. First: the wrapper's own settings naming a FIFO in a DOCTYPE and using an
# entity (JUCE's reader would open the FIFO to look for it, and wait for ever), the shared MIDI
# map with an entity that refers to itself (JUCE's reader would recurse until the stack
# overflows), the editor settings with nesting hidden behind a stray quote, and the pad templates
# 100,000 levels deep. Then: the wrapper's last state with a size prefix of -1 (JUCE's wrapper
# would throw std::bad_alloc decoding it), the map with "base64:" attributes of sizes -1 and
# 400,000,000 (JUCE's ValueTree::fromXml would throw, or take 400 MB), the editor settings with
# 4 MiB of character references (JUCE's reader would take seconds) and the templates with a
# reference that JUCE's reader decodes otherwise. Last: names that are well-formed XML but not
# ASCII, at which JUCE's reader stops and gives nothing (the wrapper would start with its defaults
# and write them over its last state): the wrapper's settings with an attribute named "x·y" beside
# its last state, the editor settings with an element named "名前", the map and the templates,
# which the gate reads itself, with attributes named "ÉLÉMENT". Each time its window must come up as
# standalone-window-check.sh checks it; the wrapper's settings must be kept aside byte for byte and
# every other file left as it was.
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
mkfifo "$work/fifo"

# start NAME: the four files are in place; starts the application in a fresh home with them and
# checks what became of them.
start() {
    local name="$1"
    mkdir -p "$work/kept/$name"
    for f in "$wrapper" "$map" "$editor" "$templates"; do
        cp "$f" "$work/kept/$name/$(basename "$f").$(basename "$(dirname "$f")")"
    done

    STANDALONE_HOME="$home" bash "$here/standalone-window-check.sh" "$app" || fail "$name: the window did not come up as it should"

    local aside="$wrapper.unreadable"
    [ -f "$aside" ] || fail "$name: the wrapper's settings were not kept aside as $aside"
    cmp -s "$aside" "$work/kept/$name/VORN TARNELO.settings..config" || fail "$name: the wrapper's settings kept aside are not what they were"
    cmp -s "$map" "$work/kept/$name/MIDI Map.xml.VORN TARNELO" || fail "$name: the MIDI map file changed"
    cmp -s "$editor" "$work/kept/$name/VORN TARNELO.settings.Kelmwright" || fail "$name: the editor settings changed"
    cmp -s "$templates" "$work/kept/$name/Pad Templates.xml.VORN TARNELO" || fail "$name: the pad templates file changed"
    echo "$name: hostile files kept as they were; the wrapper's settings kept aside as $(basename "$aside")"
    rm -rf "$home"
}

mkdir -p "$product" "$home/.config/Kelmwright"
printf '<!DOCTYPE PROPERTIES SYSTEM "%s"><PROPERTIES><VALUE name="lastStateFile" val="&e;"/></PROPERTIES>' \
    "$work/fifo" >"$wrapper"
printf '<?xml version="1.0"?><!DOCTYPE MIDI_MAP [<!ENTITY a "x&a;">]><MIDI_MAP>&a;</MIDI_MAP>' >"$map"
{ printf "<PROPERTIES><a'>"; for _ in $(seq 1000); do printf '<b><b><b><b><b><b><b><b><b><b>'; done; printf "'>"; } >"$editor"
{ printf '<PADTEMPLATES>'; for _ in $(seq 10000); do printf '<b><b><b><b><b><b><b><b><b><b>'; done; } >"$templates"
start "entities and nesting"
[ -p "$work/fifo" ] || fail "the FIFO is gone"

mkdir -p "$product" "$home/.config/Kelmwright"
printf '<PROPERTIES><VALUE name="filterState" val="-1.A"/></PROPERTIES>' >"$wrapper"
printf '<MIDI_MAP base64:x="-1.A"><LINK channel="1" cc="7" param="plateSize" base64:y="400000000."/></MIDI_MAP>' >"$map"
{ printf '<PROPERTIES><VALUE name="skin" val="'; head -c 838000 /dev/zero | tr '\0' x | sed 's/x/\&#65;/g'; printf '"/></PROPERTIES>'; } >"$editor"
printf '<PADTEMPLATES><TEMPLATE name="&#x000000041;"/></PADTEMPLATES>' >"$templates"
start "sizes and references"

mkdir -p "$product" "$home/.config/Kelmwright"
printf '<PROPERTIES><VALUE name="filterState" val="0."/><VALUE name="x" x\xc2\xb7y="1"/></PROPERTIES>' >"$wrapper"
printf '<PROPERTIES><VALUE name="skin" val="1"/><\xe5\x90\x8d\xe5\x89\x8d/></PROPERTIES>' >"$editor"
printf '<MIDI_MAP \xc3\x89L\xc3\x89MENT="1"/>' >"$map"
printf '<PADTEMPLATES><TEMPLATE name="A" \xc3\x89L\xc3\x89MENT="1"/></PADTEMPLATES>' >"$templates"
start "names outside ASCII"
