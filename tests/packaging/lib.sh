# shellcheck shell=bash
# Shared by the packaging tests: what an install must hold, and small checks.

app_id=com.velmorane.widget
icon_sizes=(16 24 32 48 64 256)

# Every file an install puts under its prefix, and nothing else.
expected_files() {
  local prefix=$1 size
  {
    echo "$prefix/bin/velmorane"
    echo "$prefix/share/applications/$app_id.desktop"
    echo "$prefix/share/metainfo/$app_id.metainfo.xml"
    for size in "${icon_sizes[@]}"; do
      echo "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
    echo "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
  } | LC_ALL=C sort
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Width and height from a PNG header, as "WxH".
png_size() {
  local b
  read -ra b < <(od -An -tu1 -j16 -N8 "$1")
  ((${#b[@]} == 8)) || return 1
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# Checks the installed desktop entry, metainfo and icons under root+prefix.
check_installed_files() {
  local root=$1 prefix=$2 dir out size got
  dir=$root$prefix

  [[ -x $dir/bin/velmorane ]] || fail "$prefix/bin/velmorane is not executable"
  for size in "${icon_sizes[@]}"; do
    got=$(png_size "$dir/share/icons/hicolor/${size}x${size}/apps/$app_id.png") ||
      fail "${size}x${size} icon is not a PNG"
    [[ $got == "${size}x${size}" ]] || fail "icon in ${size}x${size} measures $got"
  done

  # The menu finds the program and its icon by these two names.
  grep -qx "Exec=velmorane" "$dir/share/applications/$app_id.desktop" ||
    fail "desktop entry does not run velmorane"
  grep -qx "Icon=$app_id" "$dir/share/applications/$app_id.desktop" ||
    fail "desktop entry does not name the icon $app_id"

  out=$(desktop-file-validate "$dir/share/applications/$app_id.desktop" 2>&1) ||
    fail "desktop-file-validate: $out"
  if grep -Eq 'error|warning' <<<"$out"; then fail "desktop-file-validate: $out"; fi

  out=$(appstreamcli validate --no-net "$dir/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
  # The tree check also ties the metainfo to its desktop entry and icons.
  out=$(appstreamcli validate-tree --no-net "$dir" 2>&1) ||
    fail "appstreamcli validate-tree: $out"
}
