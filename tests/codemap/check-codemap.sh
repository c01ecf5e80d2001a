#!/bin/sh
# Fails when the README's code map, the includes and the libraries' declared links disagree:
# for every folder built by mirvalo_library, the folders its sources include, the folders its
# code-map line says it uses and the folders of the libraries it links must be the same. Also
# fails on an include that does not name its folder from the source root.
#   check-codemap.sh SOURCE_DIR
set -eu
source=$1
cd "$source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name<TAB>folder of every library, then folder<TAB>linked name of every link to one of ours.
# Build folders inside the checkout are left out.
for list in $(find . \( -path './build*' -o -path './.*' \) -prune -o -name CMakeLists.txt -print |
    sort); do
    folder=$(dirname "$list" | sed 's|^\./||')
    awk -v folder="$folder" -v names="$work/names" -v links="$work/links" '
        /^mirvalo_library\(/ { inside = 1; sub(/^mirvalo_library\(/, "");
                               print $1 "\t" folder >> names; next }
        inside { for (i = 1; i <= NF; ++i) { word = $i; sub(/\)$/, "", word)
                     if (word ~ /^mirvalo_/) print folder "\t" word >> links } }
        inside && /\)$/ { inside = 0 }' "$list"
done
[ -s "$work/names" ] || { echo "FAIL: no mirvalo_library in $source"; exit 1; }
# Linked libraries that are no folder of the map (the translations' resource) are left out.
awk -F '\t' 'NR == FNR { folder[$1] = $2; next } ($2 in folder) { print $1 "\t" folder[$2] }' \
    "$work/names" "$work/links" | sort -u >"$work/linked"

# The code map: from its heading to the next, one bullet per folder, its uses after "Uses".
awk '/^## Code map/ { inside = 1; next } /^## / { inside = 0 } inside' README.md |
    awk '/^- / { if (bullet != "") print bullet; bullet = $0; next }
         /^$/ { if (bullet != "") print bullet; bullet = ""; next }
         bullet != "" { bullet = bullet " " $0 }
         END { if (bullet != "") print bullet }' >"$work/bullets"

status=0
for folder in $(cut -f 2 "$work/names" | sort); do
    # What the folder's own files include, by folder, itself left out.
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
            while read -r header; do
                case "$header" in
                *.moc | moc_*) continue ;;
                esac
                if [ ! -f "$header" ] || ! grep -q "	${header%/*}\$" "$work/names"; then
                    echo "FAIL: $file includes \"$header\"," \
                        "not a folder's header named from the root" >&2
                    echo bad >>"$work/bad"
                    continue
                fi
                echo "${header%/*}"
            done
    done | grep -vx "$folder" | sort -u >"$work/included"

    line=$(awk -v start="- \`$folder/\`:" 'index($0, start) == 1' "$work/bullets")
    if [ -z "$line" ]; then
        echo "FAIL: the code map has no line for $folder/"
        status=1
        continue
    fi
    # Only what follows the last "Uses" names what the folder uses.
    printf '%s\n' "${line##*Uses }" | grep -o '`[^`]*/`' | tr -d '`' | sed 's|/$||' |
        sort -u >"$work/mapped"
    awk -F '\t' -v folder="$folder" '$1 == folder { print $2 }' "$work/linked" >"$work/links_of"

    if ! cmp -s "$work/included" "$work/mapped"; then
        echo "FAIL: $folder/ includes [$(tr '\n' ' ' <"$work/included")]" \
            "but its code-map line says [$(tr '\n' ' ' <"$work/mapped")]"
        status=1
    fi
    if ! cmp -s "$work/included" "$work/links_of"; then
        echo "FAIL: $folder/ includes [$(tr '\n' ' ' <"$work/included")]" \
            "but links [$(tr '\n' ' ' <"$work/links_of")]"
        status=1
    fi
done
[ ! -e "$work/bad" ] || status=1
[ "$status" -eq 0 ] && echo "code map, includes and links agree for $(wc -l <"$work/names") folders"
exit "$status"
