# shellcheck shell=bash
# Sourced by the tests: pkg_config_without DIR NAME... fills DIR with links to every pkg-config
# file this machine has except the NAMEs, so that PKG_CONFIG_LIBDIR=DIR shows the real machine
# with those libraries missing.
pkg_config_without() {
  local dir=$1 search file name leave_out
  shift
  leave_out=" $* "
  mkdir -p "$dir"
  search=$(pkg-config --variable pc_path pkg-config)
  local IFS=:
  for search in $search; do
    for file in "$search"/*.pc; do
      [ -e "$file" ] || continue
      name=${file##*/}
      name=${name%.pc}
      [[ $leave_out == *" $name "* ]] || [ -e "$dir/$name.pc" ] || ln -s "$file" "$dir/$name.pc"
    done
  done
}
