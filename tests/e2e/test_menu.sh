#!/bin/bash
# The menu bar as a user sees and uses it: six commands read off the
# screen with their access keys underlined, Alt with a key and clicks
# changing the picture, the exit command, and a bad bitmap at start-up.
. "$(dirname "$0")/lib.sh"

# shot NAME [BEFORE]: the picture once settled, in $WORK/NAME.png; with
# BEFORE, once it has changed from that shot.
shot() { shot_of "$client" "$@"; }
same() { [ "$(difference_pixels "$WORK/$1.png" "$WORK/$2.png")" -eq 0 ]; }
# A change of at least 500 pixels: outlines on the dense sample differ
# from filled triangles only at the edges of its tiny faces.
differs() { [ "$(difference_pixels "$WORK/$1.png" "$WORK/$2.png")" -ge 500 ]; }

start_on_sample
[ "$(window_width "$client")x$(window_height "$client")" = 632x434 ] || fail "the menu bar shrank the client area"
wait_caption "$main" >/dev/null
wait_drawn "$client"
shot filled

menu_bar_picture "$main" "$WORK/bar.png"
menu_words "$WORK/bar.png" >"$WORK/words"
words=$(awk '{ printf "%s ", $5 }' "$WORK/words")
[ "$words" = "${MENU_CAPTIONS[*]} " ] || fail "the menu bar reads '$words'"

# Underlined: the W of Wireframe (word 1) and the digits ending the two
# texture captions (words 4 and 6), nothing else. Each line belongs to the
# last word starting left of it.
underlined=$(menu_underlines "$WORK/bar.png" | while read -r left right; do
    awk -v l="$left" -v r="$right" '$1 <= l { x = $1; w = $3; n = NR }
        END { printf "%d:%s ", n, (l - x < w / 4 ? "first" : (x + w - r < w / 4 ? "last" : "inside")) }' "$WORK/words"
done)
[ "$underlined" = "1:first 4:last 6:last " ] || fail "underlined: '$underlined'"

xdotool windowfocus --sync "$main"
xdotool key alt+w
shot outlined filled
differs filled outlined || fail "Alt+W did not switch to outlines"
xdotool key alt+w
shot refilled outlined
same filled refilled || fail "a second Alt+W did not fill again"

click_menu "$main" "Текстура №1"
shot texture1 refilled
click_menu "$main" "Текстура №2"
shot texture2 texture1
differs filled texture1 || fail "Текстура №1 left the picture untextured"
differs filled texture2 || fail "Текстура №2 left the picture untextured"
differs texture1 texture2 || fail "both texture commands show the same picture"

# The access keys also work after a click in the picture.
xdotool mousemove --window "$client" 20 20 click 1
xdotool key alt+1
shot alt1 texture2
same texture1 alt1 || fail "Alt+1 did not show the first texture command's picture"
xdotool key alt+2
shot alt2 alt1
same texture2 alt2 || fail "Alt+2 did not show the second texture command's picture"

click_menu "$main" "Вырубить текстуры"
shot untextured alt2
same filled untextured || fail "Вырубить текстуры left a texture on"
click_menu "$main" "Сгладить"
shot smooth untextured
differs filled smooth || fail "Сгладить did not change the shading"
click_menu "$main" "Сгладить"
shot flat smooth
same filled flat || fail "a second Сгладить did not return to flat shading"

click_menu "$main" "Выход"
expect_clean_exit Выход

# A first bitmap without the signature: its box, then start-up goes on
# with the second, and the first texture command still works.
bad=$(sample_dir)
{ printf 'MB'; tail -c +3 "$SAMPLE/textyr1.bmp"; } >"$bad/textyr1.bmp"
start_viewer "$bad"
box=$(message_box)
[ "$(box_title "$box")" = Error ] || fail "box title is '$(box_title "$box")'"
text=$(box_text "$box")
case "$text" in "Invalid Bitmap "*) ;; *) fail "box reads '$text'" ;; esac
settled_screenshot "$box" "$WORK/box.png"
# The start-up error box's stop icon is red; this box shows no red at all.
[ "$(convert "$WORK/box.png" -fx 'r > 0.6 && g < 0.4 && b < 0.4' -format '%[fx:round(mean * w * h)]' info:)" -eq 0 ] ||
    fail "the box shows an icon"
owner=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '/window id/ { print $NF }')
close_box "$box"
main=$(main_window)
[ "$((${owner:-0}))" -ne "$main" ] || fail "the box is owned by the main window"
client=$(client_window "$main")
boxes() { viewer_windows | while read -r w; do [ "$(window_width "$w")" -lt 600 ] && echo "$w"; done; }
# Start-up has ended once frames run, unless a second box holds it up.
frames_or_box() { frame_caption "$main" || [ -n "$(boxes)" ]; }
eventually frames_or_box || true
[ -z "$(boxes)" ] || fail "a second box appeared"
wait_drawn "$client"
shot bad_filled
click_menu "$main" "Текстура №2"
shot bad_texture2
same bad_filled bad_texture2 || fail "the texture of the bad bitmap shows something"
click_menu "$main" "Текстура №1"
shot bad_texture1 bad_texture2
same texture1 bad_texture1 || fail "the good bitmap's texture does not show"
viewer_running || fail "the program stopped"
echo "PASS"
