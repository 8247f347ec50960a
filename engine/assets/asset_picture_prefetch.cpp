// Pictures a template shows, decoded on the worker thread before the template itself is read on
// the main thread: reading (and copying) it then finds every sprite decoded, instead of decoding
// PNGs one after another while the frame waits.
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
    const auto payload = bundle->payload(*entry);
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
        for (Job& job : state->jobs) {
            std::string error;
            auto held = job.bundle ? job.bundle : read_bundle_file(job.source, &error);
            const BundleEntry* e = held ? held->find(job.address) : nullptr;
            if (!e || e->type != job.type) {
                job.error = error.empty() ? "not in its bundle" : error;
                continue;
            }
            const DecodeInput in{job.address, job.name, e->type, held->payload(*e),
                                 e->meta,     {},       {}};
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
