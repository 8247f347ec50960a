"""The element helpers every template writer in tools/art/ builds its screens with: elements and
their rectangles, images, texts, buttons, the voice button, and the writing of a template file
(the format is in docs/content.md). A writer whose texts all share a style binds it once:

    text = functools.partial(template_nodes.text, rich=True)
    button = functools.partial(template_nodes.button, rich=True)

Optional keys are written only when asked for and always in the same order, so the files a writer
makes change only when its screens do.
"""
import json

STUDY_ART = "StudyArt:StudyArt_"
INK = "#5b3a1eff"
CAPTION = "#8a4b1fff"
BTN = {"type": "Button"}


def node(name, pos=(0, 0), size=(0, 0), comps=(), children=(), active=True, amin=None, amax=None,
         pivot=None):
    """An element: its rectangle (anchors and pivot only when given), components and children."""
    r = {"pos": list(pos), "size": list(size)}
    if amin is not None:
        r["anchorMin"] = list(amin)
        r["anchorMax"] = list(amax)
    if pivot is not None:
        r["pivot"] = list(pivot)
    n = {"name": name}
    if not active:
        n["active"] = False
    n["rect"] = r
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def fill(name, comps=(), children=(), active=True, pos=(0, 0)):
    """An element stretched over its parent, moved by `pos`."""
    return node(name, pos, (0, 0), comps, children, active, (0, 0), (1, 1))


def img(sprite=None, color=None, ray=True, sliced=False, atlas="", **extra):
    """An image component; `atlas` is put before the sprite's name, `extra` keys come last."""
    c = {"type": "Image"}
    if sliced:
        c["imageType"] = "Sliced"
    if sprite:
        c["sprite"] = atlas + sprite
    if color:
        c["color"] = color
    if not ray:
        c["raycastTarget"] = False
    c.update(extra)
    return c


def text(t, size=40, color=INK, align="Center", valign="Middle", rich=False, line_spacing=None):
    """A wrapping text component that lets taps through."""
    c = {"type": "Text", "text": t, "fontSize": size, "alignment": align,
         "verticalAlignment": valign, "color": color, "raycastTarget": False, "wrap": True}
    if rich:
        c["richText"] = True
    if line_spacing is not None:
        c["lineSpacing"] = line_spacing
    return c


def button(name, pos, size, sprite, caption, csize=32, amin=None, amax=None, ccolor=CAPTION,
           active=True, atlas=STUDY_ART, **text_style):
    """A button drawn with `atlas + sprite` and its caption in a "Label" over it."""
    return node(name, pos, size, [img(sprite, atlas=atlas), BTN],
                [fill("Label", [text(caption, csize, ccolor, **text_style)])], amin=amin,
                amax=amax, active=active)


def voice(name="VoicePos", pos=(0, 0), active=True):
    """The voice button: the speaker "VoiceBtn" under its animation "VoiceAni"."""
    return node(name, pos, (110, 90), [], [
        node("VoiceBtn", (0, 0), (96, 80), [img(STUDY_ART + "speaker"), BTN]),
        node("VoiceAni", (0, 0), (110, 90), [{"type": "SkeletonGraphic", "skeleton": "voice_button",
                                              "animation": "stop", "loop": True}]),
    ], active=active)


# ---- the parts every chapter panel has

PAPER = "#fbe7c6ff"


def start_part(title, sub, colour=PAPER, width=1200, **text_style):
    """The chapter's opening part "Start": its big title and the line under it."""
    return fill("Start", [img(None, colour, ray=False)], [
        node("Title", (0, 80), (width, 200), [text(title, 120, CAPTION, **text_style)]),
        node("Sub", (0, -80), (width, 100), [text(sub, 52, INK, **text_style)]),
    ])


def end_part(title="真棒！", colour=PAPER, **text_style):
    """The chapter's closing part "End": its title, the stars "Stars" and the countdown "Text"."""
    countdown = dict(text_style, rich=True)
    return fill("End", [img(None, colour, ray=False)], [
        node("Title", (0, 330), (1200, 140), [text(title, 96, CAPTION, **text_style)]),
        node("Stars", (0, 40), (700, 320), [{"type": "SkeletonGraphic", "skeleton": "end_stars",
                                             "animation": "star3", "loop": False}]),
        node("Text", (0, -260), (900, 90), [text("3秒后进入下一节", 52, INK, **countdown)]),
    ])


def return_button(**text_style):
    """"Return" in the top left corner: back to the chapter list or the hall."""
    return button("Return", (90, -80), (120, 120), "round", "返回", amin=(0, 1), amax=(0, 1),
                  **text_style)


def step_buttons(**text_style):
    """"Back" and "Forward" at the middle of the left and right edges, then "Return"."""
    return [
        button("Back", (100, 0), (120, 120), "arrow_left", "", amin=(0, 0.5), amax=(0, 0.5),
               **text_style),
        button("Forward", (-100, 0), (120, 120), "arrow_right", "", amin=(1, 0.5), amax=(1, 0.5),
               **text_style),
        return_button(**text_style),
    ]


def write_template(out, name, doc):
    """Writes `doc` as "<out>/<name>.template.json"."""
    with open(f"{out}/{name}.template.json", "w") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")
