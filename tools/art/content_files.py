"""The file helpers every course-content writer in tools/art/ shares: JSON files written the way
the committed content is (two-space indent, characters as they are, a final newline), narration
sources ("X.say.json", spoken by the content build) and asset references.
"""
import json


def write(path, doc):
    """Writes `doc` as JSON to `path`."""
    path.write_text(json.dumps(doc, ensure_ascii=False, indent=2) + "\n")


def say(path, words, speed=150):
    """Writes the narration source `path`: `words` spoken in Mandarin at `speed` words a minute."""
    write(path, {"text": words, "voice": "cmn", "speed": speed})


def ref(address, kind):
    """A reference to the asset `address` of type `kind`."""
    return {"address": address, "type": kind}
