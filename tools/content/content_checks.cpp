/*
 * Walks a loaded ContentSource and adds an entry to Problems for what breaks a rule, going on
 * afterwards so that one run can report many mistakes. check_source is the way in: it compares
 * addresses and names across the whole tree, then sends each asset to the checks for its type, and
 * last holds templates against the element paths. Rules that span assets look their targets up
 * with ContentSource::find and read the class and sprite settings that read_source copied into
 * meta. The source is const throughout, so the checks share no state but the growing problem list.
 */
#include "tools/content/content_checks.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/assets/asset_types.h"
#include "engine/skeleton/skeleton_data.h"

namespace Tool {
namespace {

using nlohmann::json;

// The length is tested as well as the elements, so [0.5, 1] passes while [1], [1, 2, 3] and [1,
// "2"] fail.
bool is_pair(const json& j) {
    return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number();
}

// Checks one object of a template or scene and then calls itself for its children. `where` is the
// slash-separated path of names down to this node, used only to tell the reader of a message which
// object is meant.
void check_node(const json& node, const std::string& where, const std::string& file,
                Problems& problems) {
    auto fail = [&](const std::string& what) {
        // The root has an empty `where`, so its messages carry no path prefix.
        problems.add(file, (where.empty() ? "" : where + ": ") + what);
    };
    // Everything below looks fields up by key, which needs an object, so a node of another kind
    // ends here with this one message.
    if (!node.is_object())
        return fail("an object must be a JSON object");
    // contains() has to come before each lookup: operator[] on a const json must not be given a
    // key that is absent. The same order is kept in the other checks.
    if (!node.contains("name") || !node["name"].is_string() ||
        node["name"].get<std::string>().empty()) {
        fail("needs a \"name\"");
    }
    static const std::set<std::string> keys = {"name", "active", "rect", "components", "children"};
    // Unknown keys are reported rather than ignored, so a misspelling such as "childs" shows up
    // instead of quietly dropping a subtree. A new object field has to be added to `keys` first.
    for (const auto& [key, value] : node.items()) {
        if (!keys.count(key))
            fail("unknown field \"" + key + "\"");
    }
    if (node.contains("active") && !node["active"].is_boolean())
        fail("\"active\" must be true or false");
    if (node.contains("rect")) {
        const auto& rect = node["rect"];
        if (!rect.is_object()) {
            fail("\"rect\" must be an object");
        } else {
            for (const auto& [key, value] : rect.items()) {
                static const std::set<std::string> pairs = {"anchorMin", "anchorMax", "pivot",
                                                            "pos",       "size",      "scale"};
                // These fields hold two numbers each; "rot" is the one rect field that is a single
                // number. An empty rect passes, since no field of it is required.
                if (pairs.count(key)) {
                    if (!is_pair(value))
                        fail("rect." + key + " must be [x, y]");
                } else if (key == "rot") {
                    if (!value.is_number())
                        fail("rect.rot must be a number");
                } else {
                    fail("unknown rect field \"" + key + "\"");
                }
            }
        }
    }
    if (node.contains("components")) {
        const auto& comps = node["components"];
        if (!comps.is_array()) {
            fail("\"components\" must be a list");
        } else {
            for (std::size_t i = 0; i < comps.size(); ++i) {
                const auto& c = comps[i];
                // Only the presence of a string "type" is tested; a type name that nothing
                // implements still passes. The index stands in the message because a component has
                // no name to show.
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    fail("components[" + std::to_string(i) + "] needs a \"type\"");
                }
            }
        }
    }
    if (node.contains("children")) {
        const auto& children = node["children"];
        // The other field checks have run by now, so returning here skips nothing but the descent
        // into the children.
        if (!children.is_array())
            return fail("\"children\" must be a list");
        for (std::size_t i = 0; i < children.size(); ++i) {
            // A child without a usable name is shown by its index. The second child of "Panel", if
            // unnamed, is reported as "Panel/[1]", and its own children continue from that path.
            const std::string name = children[i].is_object() && children[i].contains("name") &&
                                             children[i]["name"].is_string()
                                         ? children[i]["name"].get<std::string>()
                                         : "[" + std::to_string(i) + "]";
            check_node(children[i], where.empty() ? name : where + "/" + name, file, problems);
        }
    }
}

// Gives null both for an absent address and for an asset of another kind. Callers pass over null
// without a message, because check_references reports both cases for the container's references.
const SourceAsset* find_typed(const ContentSource& source, const pelumo::AssetReference& ref) {
    const SourceAsset* a = source.find(ref.address);
    return a && a->type == ref.type ? a : nullptr;
}

// Every reference of a container must name an asset of the pack with its kind.
void check_references(const ContentSource& source, const SourceAsset& asset, Problems& problems) {
    for (const auto& ref : pelumo::find_references(asset.document)) {
        const SourceAsset* target = source.find(ref.address);
        // The two cases get different messages: an address that is not in the pack, and one that
        // exists but is of another kind, where the target's file is named to help find the mix-up.
        if (!target) {
            problems.add(asset.file, "names missing " + ref.type + " \"" + ref.address + "\"");
        } else if (target->type != ref.type) {
            problems.add(asset.file, "names \"" + ref.address + "\" as a " + ref.type +
                                         " but it is a " + target->type + " (" + target->file +
                                         ")");
        }
    }
}

// A list field of references of one kind ("" accepts any kind).
std::vector<pelumo::AssetReference> ref_list(const json& fields, const std::string& field,
                                             const std::string& type, const SourceAsset& asset,
                                             Problems& problems) {
    std::vector<pelumo::AssetReference> out;
    // An absent field and an explicit null both count as an empty list and are no problem here; a
    // caller that needs entries tests the size itself.
    if (!fields.contains(field) || fields[field].is_null())
        return out;
    if (!fields[field].is_array()) {
        problems.add(asset.file, field + " must be a list of asset references");
        return out;
    }
    for (const auto& item : fields[field]) {
        auto ref = pelumo::AssetReference::from_json(item);
        if (!ref) {
            problems.add(asset.file, field + " holds something that is not an asset reference");
        } else if (!type.empty() && ref->type != type) {
            problems.add(asset.file, field + " lists \"" + ref->address + "\" as a " + ref->type +
                                         " where a " + type + " belongs");
        } else {
            // Only references of the wanted kind are returned, in file order and with repeats
            // kept. Whether the address exists is not tested here, so a reference to a missing
            // asset is still in the result.
            out.push_back(*ref);
        }
    }
    return out;
}

// Checks what is particular to a ClassInfoContainer: the number of its chapters, the class of each
// chapter container, and the kinds of its shared resources.
void check_class_info(const ContentSource& source, const SourceAsset& asset, const json& fields,
                      Problems& problems) {
    const auto chapters = ref_list(fields, "ClassCharpterList", "data", asset, problems);
    const int n = static_cast<int>(chapters.size());
    // The count covers only entries that ref_list accepted. With limits 4 and 5, a list of four
    // data references and one sprite gives n = 4 and passes here, while the sprite has its own
    // message.
    if (n < kMinChapters || n > kMaxChapters) {
        problems.add(asset.file, "has " + std::to_string(n) + " chapters; a class has " +
                                     std::to_string(kMinChapters) + " or " +
                                     std::to_string(kMaxChapters));
    }
    for (const auto& ref : chapters) {
        // Being of type "data" is not enough, since every container has that type; the class in
        // meta tells a chapter container from the others.
        const SourceAsset* chapter = find_typed(source, ref);
        if (chapter && chapter->meta.value("class", "") != "ClassResContainer") {
            problems.add(asset.file, "chapter \"" + ref.address + "\" is no ClassResContainer");
        }
    }
    // The returned lists are dropped on purpose: these calls are made for the problems they add.
    ref_list(fields, "CommonSpriteList", "sprite", asset, problems);
    ref_list(fields, "CommonResList", "", asset, problems);
}

void check_class_res(const SourceAsset& asset, const json& fields, Problems& problems) {
    // The integer test runs before get<int>, so a string never reaches the conversion. A value
    // written 3.0 is parsed as a floating-point number and is rejected, although it lies in the
    // range.
    if (!fields.contains("Ch_Type") || !fields["Ch_Type"].is_number_integer() ||
        fields["Ch_Type"].get<int>() < 1 || fields["Ch_Type"].get<int>() > 10) {
        problems.add(asset.file, "Ch_Type must be a chapter kind code from 1 to 10");
    }
    // The tests short-circuit in this order, so "type" is read only from a value that from_json
    // took for a reference. What the text asset holds is left to check_chapter_data.
    if (!fields.contains("Ch_JsonData") ||
        !pelumo::AssetReference::from_json(fields["Ch_JsonData"]) ||
        fields["Ch_JsonData"]["type"] != "text") {
        problems.add(asset.file, "Ch_JsonData must reference a text asset");
    }
    ref_list(fields, "CH_PNGSprites", "sprite", asset, problems);
    ref_list(fields, "CH_AudioResList", "audio", asset, problems);
    ref_list(fields, "CH_Srts", "text", asset, problems);
    // Videos are listed as "text" because kKinds gives .mp4 and .video.json files that type.
    ref_list(fields, "CH_Videos", "text", asset, problems);
    ref_list(fields, "Others", "", asset, problems);
}

void check_container(const ContentSource& source, const SourceAsset& asset, Problems& problems) {
    const auto& doc = asset.document;
    // The class checks index "class" and "fields" directly, so a document without this shape must
    // stop here.
    if (!doc.is_object() || !doc.contains("class") || !doc["class"].is_string() ||
        !doc.contains("fields") || !doc["fields"].is_object()) {
        problems.add(asset.file, "a data container is {\"class\": NAME, \"fields\": {...}}");
        return;
    }
    check_references(source, asset, problems);
    const std::string cls = doc["class"];
    // The class name picks the extra checks. A container of another class has only its references
    // checked.
    if (cls == "ClassInfoContainer")
        check_class_info(source, asset, doc["fields"], problems);
    if (cls == "ClassResContainer")
        check_class_res(asset, doc["fields"], problems);
}

// The chapter JSON a container names must be a JSON array (the kind's steps).
void check_chapter_data(const ContentSource& source, const SourceAsset& asset, Problems& problems) {
    const auto& fields = asset.document["fields"];
    // A missing or malformed reference yields no `ref` and is passed over, as check_class_res has
    // already reported it.
    auto ref = pelumo::AssetReference::from_json(fields.value("Ch_JsonData", json()));
    if (!ref)
        return;
    const SourceAsset* data = find_typed(source, *ref);
    // The role separates plain .json files from other text assets: "Intro.srt.json" is also of
    // type text and also parsed, but its role is "timed subtitles", so it is turned down. A wrong
    // top-level value is reported against the data file, a wrong kind of file against the
    // container.
    if (data && data->role == "json" && !data->document.is_array()) {
        problems.add(data->file, "chapter data must be a JSON array of steps");
    } else if (data && data->role != "json") {
        problems.add(asset.file, "Ch_JsonData \"" + ref->address + "\" must be a .json file");
    }
}

// Checks the table in two stages: each row by itself and against the assets it names, then the
// numbering over all rows, using the IDs and indexes gathered on the way.
void check_class_table(const ContentSource& source, const SourceAsset& asset, Problems& problems) {
    const auto& doc = asset.document;
    if (!doc.is_array())
        return problems.add(asset.file, "the class table is a JSON array");
    static const char* ints[] = {"ClassID", "ClassType", "ClassIndex"};
    static const char* strings[] = {"ClassPicPath", "CoverPath", "TitlePath", "Title",
                                    "Des",          "ChResName", "VoicePath"};
    std::set<int> ids;
    // Holds the ClassIndex values of each ClassType in the order of the rows, which the last loop
    // depends on.
    std::map<int, std::vector<int>> index_by_type;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const auto& row = doc[i];
        const std::string at = "class [" + std::to_string(i) + "]";
        if (!row.is_object()) {
            problems.add(asset.file, at + " is not an object");
            continue;
        }
        // All fields are tested before the row is given up, so one run lists every bad field of
        // it. Only a row with ok still set is read below, where the conversions expect the right
        // types.
        bool ok = true;
        for (const char* f : ints) {
            if (!row.contains(f) || !row[f].is_number_integer()) {
                problems.add(asset.file, at + ": " + f + " must be a whole number");
                ok = false;
            }
        }
        for (const char* f : strings) {
            if (!row.contains(f) || !row[f].is_string()) {
                problems.add(asset.file, at + ": " + f + " must be a string");
                ok = false;
            }
        }
        if (!ok)
            continue;
        const int id = row["ClassID"];
        const int type = row["ClassType"];
        // insert reports a repeat through its second result. The set keeps one copy, so a
        // duplicate does not upset the test for consecutive IDs further down.
        if (!ids.insert(id).second)
            problems.add(asset.file, at + ": ClassID " + std::to_string(id) + " twice");
        if (type < 1 || type > 9)
            problems.add(asset.file, at + ": ClassType must be 1 to 9");
        index_by_type[type].push_back(row["ClassIndex"].get<int>());
        const std::string res = row["ChResName"];
        // An empty ChResName means the row names no container, and the checks on the container and
        // cover are left out.
        if (!res.empty()) {
            // The container's address must be the ID written in decimal: ClassID 12 needs
            // ChResName "12". After a mismatch the name as written is still looked up, so a row
            // can get both messages.
            if (res != std::to_string(id)) {
                problems.add(asset.file,
                             at + ": ChResName must be the ClassID, " + std::to_string(id));
            }
            const SourceAsset* info = source.find(res);
            if (!info || info->type != "data" ||
                info->meta.value("class", "") != "ClassInfoContainer") {
                problems.add(asset.file,
                             at + ": ChResName \"" + res + "\" names no ClassInfoContainer");
            } else if (const std::string cover = row["CoverPath"]; !cover.empty()) {
                bool found = false;
                const auto& fields = info->document["fields"];
                // The cover has to be one of the references in the class's own CommonSpriteList; a
                // sprite that is merely somewhere in the pack does not count.
                for (const auto& ref :
                     pelumo::find_references(fields.value("CommonSpriteList", json()))) {
                    found = found || (ref.address == cover);
                }
                if (!found) {
                    problems.add(asset.file, at + ": CoverPath \"" + cover +
                                                 "\" is not among the class's common sprites");
                }
            }
        }
        const std::string pic = row["ClassPicPath"];
        if (!pic.empty()) {
            // The atlas name is the part before the first underscore, while the sprite keeps its
            // full name: "Cover_01" is looked for as sprite "Cover_01" in atlas "Cover". Without
            // an underscore find gives npos, and the whole name is taken as the atlas.
            const std::string atlas = pic.substr(0, pic.find('_'));
            const SourceAsset* a = source.find(atlas);
            bool has = false;
            if (a && a->type == "atlas") {
                for (const auto& s : a->meta.value("sprites", json::array())) {
                    has = has || s.value("name", "") == pic;
                }
            }
            if (!has) {
                problems.add(asset.file, at + ": ClassPicPath \"" + pic +
                                             "\" is no sprite of an atlas \"" + atlas + "\"");
            }
        }
    }
    // Distinct whole numbers are consecutive exactly when their span equals their count. IDs 3, 4,
    // 6 span 6 - 3 + 1 = 4 but are three, so they are reported. The first ID may be any number,
    // and the empty test protects begin and rbegin.
    if (!ids.empty() && *ids.rbegin() - *ids.begin() + 1 != static_cast<int>(ids.size())) {
        problems.add(asset.file, "class IDs must be consecutive");
    }
    for (auto& [type, indexes] : index_by_type) {
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            // Position i must hold i + 1, so the order of rows counts as well as the values:
            // indexes 1, 3 fail at the second row, and 2, 1 fail at the first. One message per
            // type is enough, hence the break.
            if (indexes[i] != static_cast<int>(i) + 1) {
                problems.add(asset.file, "classes of type " + std::to_string(type) +
                                             " must be numbered 1 to " +
                                             std::to_string(indexes.size()) + " in order");
                break;
            }
        }
    }
}

// Both maps span all bundles, so assets in different bundles clash too. emplace keeps the first
// file seen, and each later one is reported against it.
void check_unique(const ContentSource& source, Problems& problems) {
    std::map<std::string, std::string> addresses, names;
    for (const auto& b : source.bundles) {
        for (const auto& a : b.assets) {
            if (auto [it, fresh] = addresses.emplace(a.address, a.file); !fresh) {
                problems.add(a.file, "address \"" + a.address + "\" is also " + it->second);
            }
            // A name equal to its asset's own address is not reported here: two assets that both
            // take their name from the same address are caught by the address test above.
            if (auto [it, fresh] = names.emplace(a.name, a.file); !fresh && a.name != a.address) {
                problems.add(a.file, "object name \"" + a.name + "\" is also " + it->second);
            }
        }
    }
}

// Whether the pack has a picture of that name: a sprite, or "Atlas:sprite" for a sprite of an
// atlas (as skeletons and templates name pictures).
bool has_picture(const ContentSource& source, const std::string& name) {
    // Only the first colon splits the name: "Hero:arm" is sprite "arm" of atlas "Hero", and any
    // later colon belongs to the sprite's name.
    const auto colon = name.find(':');
    if (colon == std::string::npos) {
        const SourceAsset* a = source.find(name);
        return a && a->type == "sprite";
    }
    const SourceAsset* atlas = source.find(name.substr(0, colon));
    if (!atlas || atlas->type != "atlas")
        return false;
    const std::string sprite = name.substr(colon + 1);
    for (const auto& s : atlas->meta.value("sprites", json::array())) {
        if (s.is_object() && s.value("name", "") == sprite)
            return true;
    }
    return false;
}

// A skeleton file passes the checks the runtime makes, and every picture it draws is in the pack.
void check_skeleton(const ContentSource& source, const SourceAsset& asset, Problems& problems) {
    // The validator returns its problems without a file, so they are copied here under the asset's
    // file. It also lists the sprite names, which can be looked up only where the whole source is
    // known.
    const auto check = pelumo::validate_skeleton_json(asset.document);
    for (const auto& problem : check.problems) problems.add(asset.file, problem);
    for (const auto& sprite : check.sprite_names) {
        if (!has_picture(source, sprite))
            problems.add(asset.file, "names missing sprite \"" + sprite + "\"");
    }
}

// Looks at direct children only, and the first of several with the same name wins. The result
// points into the document and is valid only as long as that document is unchanged.
const json* child_named(const json& node, const std::string& name) {
    if (!node.contains("children") || !node["children"].is_array())
        return nullptr;
    for (const auto& c : node["children"]) {
        if (c.is_object() && c.value("name", "") == name)
            return &c;
    }
    return nullptr;
}

}  // namespace

void check_template(const json& node, const std::string& file, Problems& problems) {
    // The empty path marks the node as the root.
    check_node(node, "", file, problems);
}

void check_element_paths(const ContentSource& source, const json& paths,
                         const std::string& paths_file, Problems& problems) {
    if (!paths.is_object()) {
        problems.add(paths_file, "must map template addresses to lists of element paths");
        return;
    }
    for (const auto& [address, list] : paths.items()) {
        if (address.rfind("_", 0) == 0)
            continue;  // "_comment" and the like
        if (!list.is_array()) {
            problems.add(paths_file, "\"" + address + "\" must list element paths");
            continue;
        }
        const SourceAsset* t = source.find(address);
        // An address that is not found is no problem, since one path file can serve several packs.
        // It also means that a misspelled template address goes unreported.
        if (!t)
            continue;  // a template of another pack
        if (t->type != "template") {
            problems.add(paths_file, "\"" + address + "\" is no template (" + t->file + ")");
            continue;
        }
        for (const auto& p : list) {
            if (!p.is_string()) {
                problems.add(paths_file, "\"" + address + "\" lists something that is not a path");
                continue;
            }
            const std::string path = p;
            // The walk starts at the template's root, whose own name is not part of the path.
            const json* node = &t->document;
            std::string walked;
            std::size_t start = 0;
            while (node && start <= path.size()) {
                // At the last part find gives npos, which min turns into the path's length. For
                // "A/B" the parts are "A" with start 0 and end 1, then "B" with start 2 and end 3;
                // start becomes 4, past the size of 3, and the loop ends.
                const auto end = std::min(path.find('/', start), path.size());
                const std::string part = path.substr(start, end - start);
                const json* next = child_named(*node, part);
                if (!next) {
                    // The message names the deepest element that was reached, or the template's
                    // address when the first part is already missing. It is filed under the
                    // template, not under the path list.
                    problems.add(t->file, "element \"" + path +
                                              "\" that its code looks up is missing (no \"" + part +
                                              "\" under \"" + (walked.empty() ? address : walked) +
                                              "\")");
                }
                walked += (walked.empty() ? "" : "/") + part;
                // A missing part makes node null and ends the loop, so a path gives at most one
                // message.
                node = next;
                start = end + 1;
            }
        }
    }
}

void check_source(const ContentSource& source, const json& paths, const std::string& paths_file,
                  Problems& problems) {
    // Runs first and over the whole tree. The lookups in later checks return the first asset with
    // an address, so a duplicate reported here can explain odd messages that follow.
    check_unique(source, problems);
    for (const auto& b : source.bundles) {
        for (const auto& a : b.assets) {
            if (a.type == "template" || a.type == "scene")
                check_template(a.document, a.file, problems);
            if (a.type == "data")
                check_container(source, a, problems);
            if (a.type == "data" && a.document.is_object() &&
                a.document.value("class", "") == "ClassResContainer" &&
                a.document.contains("fields")) {
                check_chapter_data(source, a, problems);
            }
            if (a.type == "skeleton")
                check_skeleton(source, a, problems);
            // The class table is known by its address, not by its type, so it is checked in
            // addition to what its type calls for.
            if (a.address == "ClassTable")
                check_class_table(source, a, problems);
        }
    }
    if (!paths.is_null())
        check_element_paths(source, paths, paths_file, problems);
}

}  // namespace Tool
