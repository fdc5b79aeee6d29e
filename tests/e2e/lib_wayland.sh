# Pictures of a Wayland compositor's output, for the tests of the program
# as its native client. Sourced after lib.sh.

export QT_QPA_PLATFORM=wayland

# output_shot FILE.png: a picture of the compositor's whole output.
output_shot() {
    local dir
    dir=$(mktemp -d "$WORK/shot.XXXX")
    (cd "$dir" && weston-screenshooter) >/dev/null 2>&1 || return 1
    mv "$dir"/*.png "$1" 2>/dev/null
}

# The client area in a picture of the output, as WIDTHxHEIGHT+X+Y: the
# bounds of the largest black region, which the pointer or the menu bar's
# letters do not join.
client_geometry() {
    convert "$1" -fill white -fuzz 2% +opaque black -define connected-components:verbose=true \
        -connected-components 4 null: | awk '$5 == "srgb(0,0,0)" && $4 > area { area = $4; box = $2 } END { print box }'
}

# Whether the output shows the client area with the model lit in it.
model_shown() {
    output_shot "$WORK/output.png" || return 1
    convert "$WORK/output.png" -crop "$(client_geometry "$WORK/output.png" 2>/dev/null)" +repage "$WORK/client.png" 2>/dev/null || return 1
    [ "$(lit_pixels "$WORK/client.png")" -gt $((632 * 434 * 3 / 100)) ]
}
