# How the program reads a catalogue, for the launcher and for scripts/bundled-history.sh, which
# must see a catalogue's lines alike: as UTF-16 after its byte-order mark, as UTF-8 when it is
# valid UTF-8, otherwise as Windows-1252; plain ASCII (empty answer) reads the same either way.
encoding_of() {
    case $(head -c 2 -- "$1" | od -An -tx1 | tr -d ' \n') in
    fffe) echo UTF-16LE ;;
    feff) echo UTF-16BE ;;
    *)
        if [ -z "$(LC_ALL=C tr -d '\000-\177' <"$1" | head -c 1)" ]; then
            :
        elif iconv -f UTF-8 -t UTF-8 <"$1" >/dev/null 2>&1; then
            echo UTF-8
        else
            echo WINDOWS-1252
        fi
        ;;
    esac
}

# A catalogue ($1, in encoding $2) as UTF-8 text without a byte-order mark.
text_of() {
    case $2 in
    '') cat -- "$1" ;;
    UTF-16*) iconv -f UTF-16 -t UTF-8 <"$1" ;;
    *) iconv -f "$2" -t UTF-8 <"$1" | LC_ALL=C sed '1s/^\xef\xbb\xbf//' ;;
    esac
}

# The SHA-256 of each line of the UTF-8 text on standard input, without its line break, as
# "HASH  NUMBER" in the order of the numbers. $1 is an empty scratch folder, one file per line.
line_hashes() {
    LC_ALL=C awk -v to="$1" '{ sub(/\r$/, ""); f = to "/" NR; printf "%s", $0 > f; close(f) }'
    (cd -- "$1" && ls | sort -n | xargs -r sha256sum --)
}
