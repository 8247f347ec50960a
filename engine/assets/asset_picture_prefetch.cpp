// Pictures a template shows, decoded on the worker thread before the template itself is read on
// the main thread: reading (and copying) it then finds every sprite decoded, instead of decoding
// PNGs one after another while the frame waits.
#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_system_impl.h"
#include "engine/core/log.h"

namespace pelumo {

namespace {

// Every sprite name in a template document: "sprite" fields and "sprites" lists.
void sprite_names(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "sprite" && it.value().is_string()) {
                out.push_back(it.value().get<std::string>());
            } else if (it.key() == "sprites" && it.value().is_array()) {
                for (const auto& s : it.value())
                    if (s.is_string())
                        out.push_back(s.get<std::string>());
            } else {
                sprite_names(it.value(), out);
            }
        }
    } else if (node.is_array()) {
        for (const auto& child : node) sprite_names(child, out);
    }
}

}  // namespace

void AssetSystem::Impl::decode_pictures_then_template(const OpPtr& op, const Resolved& r,
                                                      const BundleSource& src,
                                                      std::shared_ptr<const Bundle> bundle,
                                                      std::type_index wanted) {
    const BundleEntry* entry = bundle->find(r.asset->address);
    if (!entry || (entry->type != "template" && entry->type != "scene"))
        return decode_into(op, r, src, std::move(bundle), wanted);
    std::string read_error;
    const auto read = bundle->read(*entry, &read_error);
    if (!read)  // decode_into reports it
        return decode_into(op, r, src, std::move(bundle), wanted);
    const auto payload = read->bytes();
    const auto doc = nlohmann::json::parse(
        reinterpret_cast<const char*>(payload.data()),
        reinterpret_cast<const char*>(payload.data()) + payload.size(), nullptr, false);
    std::vector<std::string> names;
    sprite_names(doc, names);

    // What the worker decodes: one job per picture not decoded or loaded yet.
    struct Job {
        std::string key, address, name, type;
        AssetTypeRegistry::Decoder decode;
        BundleSource source;
        std::shared_ptr<const Bundle> bundle;  // null: the worker reads it from its file
        std::shared_ptr<const Bundle> index;   // the bundle without bytes, if in use
        std::shared_ptr<void> result;
        std::string error;
    };
    auto jobs = std::make_shared<std::vector<Job>>();
    std::set<std::string> seen;
    for (const std::string& name : names) {
        const std::string address = name.substr(0, name.find(':'));
        if (!seen.insert(address).second)
            continue;
        const Resolved pr = resolve(address, {});
        const auto* type = pr.asset ? registry.find(pr.asset->type) : nullptr;
        if (!type ||
            (type->object_type != typeid(Sprite) && type->object_type != typeid(SpriteAtlas)))
            continue;
        bool loaded = false;
        for (const auto& [key, o] : objects)
            if (o.type == type->object_type && o.name == address)
                loaded = true;
        const BundleSource psrc = source(*pr.pack, *pr.catalog->find_bundle(pr.asset->bundle));
        const std::string key = psrc.key() + "\n" + address;
        if (loaded || undecodable.count(key))
            continue;
        if (auto it = decoded_now.find(key); it != decoded_now.end() && !it->second.expired())
            continue;
        auto held = store.peek(psrc.key());
        auto index = store.index(psrc.key());
        // A cached file not checked yet is read on the worker, which checks its digest.
        if (!held && psrc.remote &&
            !(cache && cache->held(psrc.bundle) != DeviceCache::Held::Nothing))
            continue;
        jobs->push_back(Job{key,
                            address,
                            pr.asset->name,
                            pr.asset->type,
                            type->decode,
                            psrc,
                            std::move(held),
                            std::move(index),
                            nullptr,
                            {}});
    }
    if (jobs->empty())
        return decode_into(op, r, src, std::move(bundle), wanted);

    // Everything the main thread hands over and gets back; only the jobs are touched on the
    // worker, and nothing is freed there.
    struct State {
        std::vector<Job> jobs;
        OpPtr op;
        Resolved resolved;
        BundleSource source;
        std::shared_ptr<const Bundle> bundle;
        std::type_index wanted = typeid(void);
    };
    std::stable_sort(jobs->begin(), jobs->end(),
                     [](const Job& a, const Job& b) { return a.source.key() < b.source.key(); });
    auto state = std::make_shared<State>();
    state->jobs = std::move(*jobs);
    state->op = op;
    state->resolved = r;
    state->source = src;
    state->bundle = std::move(bundle);
    state->wanted = wanted;
    std::weak_ptr<Impl> self = weak_from_this();
    MainThreadQueue* main_queue = &queue;
    worker->run([self, main_queue, state]() mutable {
        // A bundle read here is read once for its jobs (they come in order of bundle), with its
        // index without bytes.
        std::string read_key, read_error;
        std::shared_ptr<const Bundle> read;
        std::map<std::string, std::shared_ptr<const Bundle>> indexes;
        for (Job& job : state->jobs) {
            std::string error;
            auto held = job.bundle;
            if (!held) {
                if (read_key != job.source.key()) {
                    read = nullptr;  // one whole bundle in memory at a time
                    read_error.clear();
                    read_key = job.source.key();
                    read = read_bundle_file(job.source, &read_error);
                }
                held = read;
                error = read_error;
            }
            const BundleEntry* e = held ? held->find(job.address) : nullptr;
            if (!e || e->type != job.type) {
                job.error = error.empty() ? "not in its bundle" : error;
                continue;
            }
            auto payload = held->read(*e, &job.error);
            if (!payload)
                continue;
            DecodeInput in{job.address, job.name, e->type, payload->bytes(), e->meta, {}, {}};
            // The picture reads its bytes again from the file, not from a copy it keeps.
            if (!job.index) {
                auto& index = indexes[job.source.key()];
                if (!index)
                    index = std::make_shared<const Bundle>(held->without_bytes(job.source.path));
                job.index = index;
            }
            in.reread = reread_entry(job.index, job.address);
            try {
                job.result = job.decode(in, &job.error);
            } catch (const std::exception& ex) {
                job.error = ex.what();
            }
        }
        main_queue->post([self, state = std::move(state)] {
            auto impl = self.lock();
            if (!impl)
                return;
            // The loaded template keeps them; a picture that failed is decoded (and its failure
            // logged) on the main thread when the template is copied, as before.
            std::erase_if(impl->decoded_now, [](const auto& e) { return e.second.expired(); });
            for (const Job& job : state->jobs)
                if (job.result)
                    impl->decoded_now[job.key] = job.result;
            impl->decode_into(state->op, state->resolved, state->source, state->bundle,
                              state->wanted);
            const std::string key = state->source.key() + "\n" + state->resolved.asset->address;
            if (auto it = impl->objects.find(key); it != impl->objects.end())
                for (const Job& job : state->jobs)
                    if (job.result)
                        it->second.pictures.push_back(job.result);
        });
    });
}

}  // namespace pelumo
