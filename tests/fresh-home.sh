# Sourced by the shell tests: a fresh home folder, $home, with HOME and the XDG folders in it, the
# offscreen platform and a UTF-8 locale, so that no test touches the user's own files. The
# folder is removed at exit; a test that sets its own EXIT trap removes it there.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
