#!/usr/bin/env python3
"""Seed corpora for the fuzz targets: the sample content, fuzz/seeds/ and fuzz/regressions/.

    fuzz/make_corpora.py SOURCE_DIR BUILD_DIR OUT_DIR

SOURCE_DIR is the repository, BUILD_DIR a build whose content packs are built (content/ and
builtin-content/ in it), OUT_DIR receives one folder per target. Bundles are also written again
holding only the entries the bundle target decodes (text, data, templates, scenes, skeletons),
so its seeds stay small; large sound files are left out for the same reason.
"""
import hashlib
import json
import os
import pathlib
import shutil
import struct
import sys

MAX_SEED = 256 * 1024
DECODED = {"text", "data", "template", "scene", "skeleton"}


def put(out: pathlib.Path, target: str, data: bytes) -> None:
    if len(data) > MAX_SEED:
        return
    folder = out / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def texts_of(node, found: list) -> None:
    """Every "text" property of the template's components, recursively."""
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "text" and isinstance(value, str):
                found.append(value)
            else:
                texts_of(value, found)
    elif isinstance(node, list):
        for value in node:
            texts_of(value, found)


def small_bundle(data: bytes) -> bytes | None:
    """The bundle again with only the entries the bundle target decodes; None when it has none."""
    if data[:8] != b"PLMBNDL1":
        return None
    (n,) = struct.unpack("<I", data[8:12])
    index = json.loads(data[12:12 + n])
    payloads = data[12 + n:]
    kept, body = [], b""
    for entry in index["assets"]:
        if entry.get("type") not in DECODED:
            continue
        piece = payloads[entry["offset"]:entry["offset"] + entry["size"]]
        if len(piece) > 64 * 1024:
            continue
        kept.append(dict(entry, offset=len(body), size=len(piece)))
        body += piece
    if not kept:
        return None
    head = json.dumps({"assets": kept}, ensure_ascii=False).encode()
    return b"PLMBNDL1" + struct.pack("<I", len(head)) + head + body


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    src, build, out = (pathlib.Path(a) for a in sys.argv[1:])
    if out.exists():
        shutil.rmtree(out)
    content = src / "content"

    for path in sorted(content.rglob("*.json")) + [src / "app/startup/start_scene.json"]:
        data = path.read_bytes()
        name = path.name
        if name.endswith((".template.json", ".scene.json")) or path.name == "start_scene.json":
            put(out, "template_fuzz", data)
            texts = []
            texts_of(json.loads(data), texts)
            for text in texts:
                put(out, "rich_text_fuzz", text.encode())
        elif name.endswith(".skel.json"):
            put(out, "skeleton_fuzz", data)
        elif name.endswith(".data.json"):
            put(out, "class_records_fuzz", json.dumps(json.loads(data).get("fields")).encode())
        elif name.endswith("_data.json"):
            put(out, "chapter_steps_fuzz", data)
        elif name == "ClassTable.json":
            put(out, "class_records_fuzz", data)
            put(out, "server_request_fuzz", b"\x02" + data)
    for path in sorted(content.rglob("*")):
        if path.suffix in (".wav", ".ogg"):
            put(out, "sound_fuzz", path.read_bytes())
        elif path.suffix == ".srt":
            put(out, "subrip_fuzz", path.read_bytes())

    for pack in ("content", "builtin-content"):
        folder = build / pack
        catalog = folder / "catalog.json"
        if not catalog.exists():
            sys.exit(f"{catalog} is missing: build the content packs first")
        put(out, "catalog_fuzz", catalog.read_bytes())
        for bundle in sorted((folder / "bundles").glob("*.bundle")):
            small = small_bundle(bundle.read_bytes())
            if small:
                put(out, "bundle_fuzz", small)

    # Hand-made seeds, and the inputs that once broke a target (kept so every run tries them).
    for kind in ("seeds", "regressions"):
        for folder in sorted(p for p in (pathlib.Path(__file__).parent / kind).iterdir()
                             if p.is_dir()):
            for seed in sorted(folder.iterdir()):
                put(out, folder.name, seed.read_bytes())

    for folder in sorted(out.iterdir()):
        print(f"{folder.name}: {len(list(folder.iterdir()))} seeds")


if __name__ == "__main__":
    main()
