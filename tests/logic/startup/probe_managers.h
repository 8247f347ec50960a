// Managers of a small test module that write every lifecycle call into one journal.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "logic/core/manager_base_with_attr.h"
#include "logic/core/type_info.h"

namespace probes {

// The static inside an inline function is one object for all source files that include this
// header. It keeps its lines from test to test until someone clears it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Each N makes a separate class with its own instance and its own failure flags, so setting a flag
// on Probe<1> leaves Probe<2> working.
template <int N>
struct Probe : Hotfix::Manager::ManagerBase<Probe<N>> {
    using Base = Hotfix::Manager::ManagerBase<Probe<N>>;
    // Static, so a test can set the flag before the bootstrap has made the instance; it stays set
    // until it is reset.
    static inline bool failInit = false;
    static inline bool failStart = false;
    std::string Name() const { return "P" + std::to_string(N); }
    ~Probe() override { Journal().push_back("Gone " + Name()); }
    void Init() override {
        Base::Init();
        // Written before the possible throw, so that a failing call still shows in the journal.
        Journal().push_back("Init " + Name());
        if (failInit)
            throw std::runtime_error("Init failed");
    }
    void Start() override {
        Base::Start();
        Journal().push_back("Start " + Name());
        if (failStart)
            throw std::runtime_error("Start failed");
    }
    void Update() override { Journal().push_back("Update " + Name()); }
    void LateUpdate() override { Journal().push_back("LateUpdate " + Name()); }
    void FixedUpdate() override { Journal().push_back("FixedUpdate " + Name()); }
    void OnApplicationQuit() override { Journal().push_back("Quit " + Name()); }
};

struct ProbeTag : Hotfix::Manager::ManagerAttribute {
    using ManagerAttribute::ManagerAttribute;
};

// A tag collector that notes how many classes it had registered when its Init ran.
struct ProbeCollector : Hotfix::Manager::ManagerBaseWithAttr<ProbeCollector, ProbeTag> {
    ~ProbeCollector() override { Journal().push_back("Gone collector"); }
    void Init() override {
        ManagerBaseWithAttr::Init();
        // The number is taken at the moment of Init, which lets a test tell whether registration
        // came before it.
        Journal().push_back("Init collector with " + std::to_string(Registrations().size()));
    }
    void Start() override {
        ManagerBaseWithAttr::Start();
        Journal().push_back("Start collector");
    }
};

// Throws while being constructed, so the failure comes when the instance is made and not in a
// lifecycle call.
struct Broken : Hotfix::Manager::ManagerBase<Broken> {
    Broken() { throw std::runtime_error("Broken cannot be made"); }
};

// Accepts the one string that tagged classes are built with and ignores it.
struct Tagged : Hotfix::Manager::HotObject {
    explicit Tagged(std::string) {}
};

}  // namespace probes
