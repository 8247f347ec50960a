#!/usr/bin/env python3
"""Writes the reading hall's templates "ReadHall" (with the item templates of both lists) and
"Settings" into content/course/ui/. Sprites are those of the atlas "HallArt" (make_hall_art.py)
and, for the class-type buttons, of the drawn atlas "HallTypes" (content/course/hall/HallTypes/).

    python3 tools/art/make_hall_templates.py content/course/ui
"""
import sys
from functools import partial

import template_nodes
from template_nodes import BTN, fill, node, text, write_template

OUT = sys.argv[1] if len(sys.argv) > 1 else "content/course/ui"
A = "HallArt:HallArt_"
img = partial(template_nodes.img, atlas=A)

TYPES = ["唐诗", "蒙学", "宋词", "论语", "诗经", "成语", "寓言", "名篇", "国学"]
top_btns = []
for i, name in enumerate(TYPES):
    x = (i % 3 - 1) * 340; y = 250 - (i // 3) * 220
    top_btns.append(node(f"classbtn{i+1}", (x, y), (300, 200), [{"type": "Image", "sprite": f"HallTypes:HallTypes_type{i+1}"}, BTN],
                         [fill("Label", [text(name, 60, "#ffffffff")])]))
top = fill("Top", [], [node("Title", (0, 440), (900, 110), [text("阅读大厅", 72, "#8a4b1fff")])] + top_btns)

status = node("Status", (0, -70), (360, 70), [], [
    node("Lock", (0, 0), (64, 64), [img("lock", ray=False)], active=False),
    node("Wait", (0, 0), (300, 64), [], [node("Icon", (-110, 0), (56, 56), [img("wait", ray=False)]),
                                          node("Text", (40, 0), (200, 60), [text("Wait", 34, "#2a6aa0ff")])], active=False),
    node("DownLoading", (0, 0), (300, 64), [], [
        node("bar", (-30, 0), (200, 24), [img("barbg", ray=False)]),
        node("progress", (-30, 0), (200, 24), [img("barfill", ray=False, imageType="Filled", fillMethod="Horizontal", fillAmount=0.0)]),
        node("percent", (110, 0), (100, 50), [text("0%", 30, "#3d7a2aff")])], active=False),
])
item_root = node("root", (0, 0), (560, 420), [{"type": "SkeletonBoneFollower", "bone": "root"}], [
    node("story_pic", (0, 40), (200, 200), [], [
        node("TitlePic", (0, 0), (180, 180), [img(None, "#ffffffff", ray=False)]),
        node("ClassBtn", (0, 0), (360, 260), [img(None, "#ffffff00"), BTN])]),
    node("story_title", (0, -110), (420, 140), [], [
        node("Title", (0, 10), (420, 60), [text("《》", 44, "#8a4b1fff", rich=True)]), status]),
    node("story_number", (-150, 130), (80, 80), [], [
        node("IndexBg", (0, 0), (72, 72), [img("indexbg", ray=False)], [
            node("IndexText", (0, 0), (72, 72), [text("1", 36, "#ffffffff", rich=True)])])]),
    node("Spark", (170, 140), (48, 48), [img("spark", ray=False)], active=False),
])
item = node("Item", (0, 0), (560, 460), [], [
    node("AniRoot", (0, 0), (560, 420), [{"type": "SkeletonGraphic", "skeleton": "hall_item",
                                          "animation": "stop_without highlight", "loop": True}],
         [node("skroot", (0, 0), (560, 420), [], [item_root])]),
    node("Select", (230, -170), (48, 48), [img("select", ray=False)], active=False),
], active=False)
# Three whole cards fit the viewport: 20 + 3 x 560 + 2 x 20 + 20.
main_list = node("ListView", (0, 40), (1760, 500), [
    img(None, "#ffffff00"), {"type": "Mask", "showGraphic": False},
    {"type": "ScrollArea", "content": "Content", "horizontal": True, "vertical": False},
    {"type": "ListView", "horizontal": True, "itemSize": 560, "spacing": 20, "paddingStart": 20,
     "paddingEnd": 20, "itemTemplate": "Item"}], [
    fill("Content"), item])
nav_item = node("NavItem", (0, 0), (360, 110), [], [
    node("TitlePic", (-120, 0), (96, 96), [img(None, "#ffffffff"), BTN]),
    node("IndexBg", (-170, 30), (44, 44), [img("indexbg", ray=False)], [
        node("Text", (0, 0), (44, 44), [text("1", 24, "#ffffffff", rich=True)])]),
    node("TitleText", (60, 0), (240, 90), [text("《》", 34, "#8a4b1fff", "Left", rich=True)]),
], active=False)
nav_list = node("ListView", (0, 0), (380, 340), [
    img(None, "#ffffff00"), {"type": "Mask", "showGraphic": False},
    {"type": "ScrollArea", "content": "Content", "horizontal": False, "vertical": True},
    {"type": "ListView", "horizontal": False, "itemSize": 110, "spacing": 6, "paddingStart": 6,
     "paddingEnd": 6, "itemTemplate": "NavItem"}], [fill("Content"), nav_item])
nav = node("Nav", (700, -380), (0, 0), [], [
    node("NavBg", (-160, 240), (420, 400), [img("navbg")], [node("NavBg02", (0, 0), (400, 380), [], [nav_list])], active=False),
    node("NavBtn", (0, 0), (120, 120), [img("round"), BTN], [fill("Label", [text("目录", 36, "#8a4b1fff")])]),
])
spines = fill("Spines", [], [
    node("duck", (800, -400), (220, 140), [{"type": "SkeletonGraphic", "skeleton": "duck", "animation": "swim", "loop": True}]),
    node("dragonfly", (800, 330), (200, 140), [{"type": "SkeletonGraphic", "skeleton": "dragonfly", "animation": "fly", "loop": True}]),
])
bottom = fill("Bottom", [], [
    node("Ground", (0, 0), (1920, 1080), [img(None, "#e8f4e4ff", ray=False)]),
    node("Title", (0, 420), (900, 100), [text("选择课程", 60, "#3d6a2aff")]),
    main_list, spines, nav], pos=(0, -832))
hall_root = fill("HallRoot", [], [top, bottom])
sysbtns = node("SysBtns", (-160, -80), (260, 110), [], [
    node("Setting", (-60, 0), (96, 96), [img("round"), BTN], [fill("Label", [text("设置", 28, "#8a4b1fff")])]),
    node("Service", (60, 0), (96, 96), [img("round"), BTN], [fill("Label", [text("客服", 28, "#8a4b1fff")])]),
], amin=(1, 1), amax=(1, 1))
ret = node("Return", (90, -80), (110, 110), [img("round"), BTN], [fill("Label", [text("返回", 32, "#8a4b1fff")])], amin=(0, 1), amax=(0, 1))
hall = fill("ReadHall", [img(None, "#fdf3dcff")], [hall_root, ret, sysbtns])

def slider(name, y, caption):
    return node(name, (0, y), (900, 90), [], [
        node("Caption", (-330, 0), (220, 80), [text(caption, 36, "#5b3a1eff", "Left")]),
        node("Slider", (100, 0), (520, 48), [{"type": "Slider", "minValue": 0, "maxValue": 1, "value": 1,
                                              "direction": "LeftToRight", "fill": "Fill Area/Fill", "handle": "Handle Slide Area/Handle"}], [
            node("Background", (0, 0), (500, 20), [img("groove")]),
            node("Fill Area", (0, 0), (500, 20), [], [node("Fill", (0, 0), (0, 0), [img("fill", ray=False)], amin=(0,0), amax=(1,1))]),
            node("Handle Slide Area", (0, 0), (500, 48), [], [node("Handle", (0, 0), (48, 48), [img("knob")])]),
        ])])
def tab(name, x, caption):
    return node(name, (x, 0), (240, 80), [img("tab_off"), {"type": "Button", "normalSprite": A + "tab_off",
              "pressedSprite": A + "tab_on", "disabledSprite": A + "tab_off"}], [fill("Label", [text(caption, 36, "#5b3a1eff")])])
def link(name, x, caption):
    return node(name, (x, -170), (200, 60), [img(None, "#ffffff00"), BTN], [fill("Label", [text(caption, 28, "#2a6aa0ff")])])
card = node("Card", (0, 0), (1200, 820), [img("card", imageType="Sliced")])
settings = fill("Settings", [img(None, "#00000088")], [
    card,
    node("Close", (560, 370), (96, 96), [img("round"), BTN], [fill("Label", [text("关闭", 28, "#8a4b1fff")])]),
    node("Tab", (0, 330), (600, 90), [], [tab("Study", -130, "声音"), tab("Account", 130, "账号")]),
    node("Sound", (0, -40), (1000, 560), [], [slider("Set01", 180, "总音量"), slider("Set02", 60, "背景音乐"),
                                               slider("Set03", -60, "音效"), slider("Set04", -180, "录音音量")]),
    node("Info", (0, -40), (1000, 560), [], [
        node("AccountLabel", (-200, 180), (300, 70), [text("当前账号：", 38, "#5b3a1eff", "Right")]),
        node("AccountName", (120, 180), (400, 70), [text("", 38, "#8a4b1fff", "Left", rich=True)]),
        node("LogoutBtn", (0, 40), (300, 90), [img("tab_on"), BTN], [fill("Label", [text("退出登录", 38, "#ffffffff")])]),
        node("Tip", (0, -90), (900, 60), [text("登录即代表同意以下协议与政策", 28, "#7a6a5aff", rich=True)]),
        link("Tip01", -330, "用户协议"), link("Tip02", -110, "隐私政策"), link("Tip03", 110, "注销账号"), link("Tip04", 330, "儿童隐私政策"),
    ], active=True),
])
for name, doc in (("ReadHall", hall), ("Settings", settings)):
    write_template(OUT, name, doc)
