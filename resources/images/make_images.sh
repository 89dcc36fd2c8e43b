#!/usr/bin/env bash
# Renders the main window's background pictures and the action icons (ImageMagick 6 and the
# WenQuanYi Micro Hei font). The results are committed; run again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
TITLE="学生体质健康测试管理系统"
SUBTITLE="国家学生体质健康标准 · 高中测试数据管理"

background() {  # name width height
  local name=$1 w=$2 h=$3
  local title=$((w / 24)) sub=$((w / 64))
  local cx=$((w * 74 / 100)) cy=$((h * 82 / 100))
  local track=""
  for lane in 0 1 2 3 4 5; do
    local rw=$((w * 46 / 100 - lane * w / 70)) rh=$((h * 34 / 100 - lane * w / 70))
    local r=$((rh))
    track+=" roundrectangle $((cx - rw)),$((cy - rh)) $((cx + rw)),$((cy + rh)) $r,$r"
  done
  convert -size "${w}x${h}" -define gradient:direction=SouthEast gradient:'#0d3b66'-'#1f8a8a' \
    \( -size "${w}x${h}" xc:none -fill none -stroke 'rgba(255,255,255,0.16)' \
       -strokewidth $((w / 640 + 1)) -draw "$track" \) -composite \
    \( -size "${w}x${h}" xc:none -fill 'rgba(255,255,255,0.07)' -stroke none \
       -draw "circle $((w * 86 / 100)),$((h * 16 / 100)) $((w * 86 / 100 + w / 8)),$((h * 16 / 100))" \) -composite \
    -font "$FONT" -fill white -pointsize "$title" -gravity NorthWest \
    -annotate +$((w * 8 / 100))+$((h * 30 / 100)) "$TITLE" \
    -fill 'rgba(255,255,255,0.85)' -pointsize "$sub" \
    -annotate +$((w * 8 / 100 + title / 12))+$((h * 30 / 100 + title * 3 / 2)) "$SUBTITLE" \
    -quality 88 -sampling-factor 4:2:0 -strip "$name.jpg"
}

background MDI1920 1920 1080
background MDI1400 1680 1050
background MDI1024 1280 800
background MDIBACKGROUND 1280 720

icon() {  # name colour glyph
  local name=$1 colour=$2 glyph=$3
  convert -size 48x48 xc:none -fill "$colour" -stroke 'rgba(0,0,0,0.25)' -strokewidth 1 \
    -draw "roundrectangle 2,2 45,45 9,9" \
    -font "$FONT" -fill white -stroke none -pointsize 28 -gravity center \
    -annotate +0+0 "$glyph" -strip "../icons/$name.png"
}

icon actClassManage '#2e7d32' 班
icon actStudentManage '#1565c0' 生
icon actTermScore '#ef6c00' 期
icon actYearScore '#c62828' 年
icon actScoreAnalysis '#6a1b9a' 析
icon actAbout '#00838f' i
icon actInitData '#b71c1c' 清
icon actSetup '#455a64' 设
icon actExit '#616161' 退
icon actHelp '#0277bd' ?
icon actRestoreData '#2e7d32' 恢

# The program's own icon: the window icon and the desktop's sizes (hicolor theme).
app_icon() {  # size output
  local n=$1 out=$2
  local r=$((n * 12 / 64)) e=$((n - 3 * n / 64 - 1)) b=$((n * 2 / 64))
  convert -size "${n}x${n}" xc:none -fill '#1f8a8a' -stroke 'rgba(0,0,0,0.25)' \
    -strokewidth "$(((n + 63) / 64))" -draw "roundrectangle $b,$b $e,$e $r,$r" \
    -font "$FONT" -fill white -stroke none -pointsize $((n * 40 / 64)) -gravity center \
    -annotate +0+0 体 -strip "$out"
}
app_icon 64 ../icons/brenlow.png
for n in 16 24 32 48 64 128 256; do
  mkdir -p "../icons/hicolor/${n}x${n}"
  app_icon "$n" "../icons/hicolor/${n}x${n}/brenlow.png"
done
