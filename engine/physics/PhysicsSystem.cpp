/*
 * Runs a Bullet world in step with the scene's nodes. Add and Remove mostly keep the lists of
 * colliders and bodies and mark the topology dirty; the Bullet objects are made at the next step,
 * by Resolve. Each Step then goes one way: BeforeStep carries settings, node poses and pending
 * forces into Bullet, the world advances, AfterStep writes poses and velocities back, and
 * FindTouching and RaiseEnters report new trigger contacts. The entries own the Bullet objects, so
 * whatever the world points to must be taken out of it before its entry dies.
 */
#include "engine/physics/PhysicsSystem.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Bullet takes every block it allocates for granted: with its own allocator, a block it cannot
// have (a low `ulimit -v`) is written to at address 0. Through this one the failure is a
// std::bad_alloc, which the program reports, before the world is used. The browser's build has
// no exceptions to throw, and keeps Bullet's own.
#ifndef __EMSCRIPTEN__
void* Allocate(size_t size) {
    void* block = std::calloc(1, size);  // zeroed, as Bullet's own allocator gives it
    if (!block && size != 0) throw std::bad_alloc();
    return block;
}

void Release(void* block) {
    std::free(block);
}
#endif

// Must run before the first Bullet object is made: a block taken from one allocator and released
// through another would corrupt the heap. The setting is global to the process, hence the
// once_flag.
void UseCheckedAllocator() {
#ifndef __EMSCRIPTEN__
    static std::once_flag once;
    std::call_once(once, [] { btAlignedAllocSetCustom(Allocate, Release); });
#endif
}

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

bool Near(Vector3 a, Vector3 b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps &&
           std::fabs(a.z - b.z) <= eps;
}
// Takes the absolute dot product because q and -q are the same rotation. It expects unit
// quaternions, and eps is not an angle: 1e-6 lets rotations up to about 0.16 degrees apart count
// as equal.
bool Near(Quaternion a, Quaternion b, float eps) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d >= 1 - eps;
}

// Stored as the user index of a Bullet object, to tell which entry type its user pointer leads to.
// ColliderOf casts on the strength of it, so the two must be set together.
enum ObjectKind { KindCollider = 1, KindBody = 2 };

}  // namespace

struct PhysicsSystem::Impl {
    struct BodyEntry;

    // One registered collider. Once resolved, it either sits in a body's compound (owner set,
    // object null) or stands alone (object set, owner null). The shape is declared before the
    // object that points to it, so it is destroyed after it.
    struct ColliderEntry {
        Collider* collider = nullptr;
        // Collider revisions start at 1, so 0 makes the first Resolve see a change and build the
        // shape.
        uint32_t revision = 0;
        Vector3 scale{1, 1, 1};
        std::unique_ptr<btCollisionShape> shape;
        // Its own object when it stands alone (a trigger, or a solid collider without a body).
        std::unique_ptr<btCollisionObject> object;
        BodyEntry* owner = nullptr;     // the body whose compound holds it
        BodyEntry* attached = nullptr;  // the body on its object, solid or trigger alike
        bool placedWithBody = false;    // whether a body was attached when its object was made
        bool trigger = false;
    };

    // One registered Rigidbody. The body stays null until the first Resolve. The compound is
    // declared before the body that uses it, so it outlives the body, but it only borrows the
    // shapes of its children, which the collider entries own.
    struct BodyEntry {
        Rigidbody* rigidbody = nullptr;
        uint32_t revision = 0;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> body;
        // Position i here is child i of the compound; ColliderOf turns Bullet's child index back
        // into a collider by it.
        std::vector<ColliderEntry*> children;  // compound child order
        bool shapeDirty = true;
        bool inWorld = false;
        bool settingsApplied = false;
        // The pose AfterStep last gave the node. If the node differs from it at the next step,
        // something else has moved the object and the body must follow.
        Vector3 writtenPosition{};
        Quaternion writtenRotation{};
        bool written = false;
    };

    // Creation orders of the two colliders, the smaller first, so that a pair has one key from
    // whichever side it is found. Ordering by these rather than by pointers also keeps the order
    // of the callbacks independent of memory addresses.
    struct PairKey {
        uint64_t a, b;
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    struct Pair {
        Collider* a;
        Collider* b;
    };

    // The world keeps pointers to the five objects above it, so they are declared first and
    // destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghostCallback;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // registration order
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::unordered_map<Collider*, ColliderEntry*> colliderIndex;
    std::unordered_map<Rigidbody*, BodyEntry*> bodyIndex;
    // The pairs that touched at the last step, less those of colliders removed since.
    std::map<PairKey, Pair> touching;
    bool topologyDirty = false;
    bool shutDown = false;
    int steps = 0;
    btAlignedObjectArray<btPersistentManifold*> manifolds;

    Impl() {
        // Without this callback Bullet does not fill the pair caches of ghost objects, and
        // FindTouching would find no pairs for the triggers.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
        world.setGravity(ToBt(DefaultGravity()));
    }

    // The entries are declared after the world and would be destroyed while it still pointed to
    // their objects; Clear takes them out first.
    ~Impl() { Clear(); }

    void Clear() {
        for (auto& b : bodies)
            if (b->inWorld) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c->object) world.removeCollisionObject(c->object.get());
        // Bodies go before colliders, since their compounds point to shapes the collider entries
        // own.
        bodies.clear();
        colliders.clear();
        bodyIndex.clear();
        colliderIndex.clear();
        touching.clear();
    }

    // ---- shapes ------------------------------------------------------------------------

    static std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, Vector3 scale) {
        switch (c.Shape()) {
            case ColliderShape::Box: {
                // Bullet wants half extents: size (2, 4, 6) at scale (1, 2, 1) gives (1, 4, 3).
                Vector3 half =
                    Vector3::Scale(static_cast<const BoxCollider&>(c).Size(), scale) * 0.5f;
                return std::make_unique<btBoxShape>(ToBt(Abs(half)));
            }
            case ColliderShape::Sphere: {
                // A sphere cannot be stretched, so the largest scale counts: radius 0.5 at scale
                // (1, 3, 2) becomes 1.5.
                float s = std::max({scale.x, scale.y, scale.z});
                return std::make_unique<btSphereShape>(
                    static_cast<const SphereCollider&>(c).Radius() * s);
            }
            case ColliderShape::Capsule: {
                auto& cap = static_cast<const CapsuleCollider&>(c);
                int dir = std::clamp(cap.Direction(), 0, 2);
                float axis = dir == 0 ? scale.x : dir == 1 ? scale.y : scale.z;
                float across = dir == 0   ? std::max(scale.y, scale.z)
                               : dir == 1 ? std::max(scale.x, scale.z)
                                          : std::max(scale.x, scale.y);
                float r = cap.Radius() * across;
                // Bullet's capsule height leaves out the caps, while Height includes them. Radius
                // 0.5 and height 2 at scale 1 give a cylinder of 1; radius 1 and height 1 would
                // give -1, which is held at 0 and leaves a sphere.
                float cylinder = std::max(0.0f, cap.Height() * axis - 2 * r);
                if (dir == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
                if (dir == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
                return std::make_unique<btCapsuleShape>(r, cylinder);
            }
        }
        return nullptr;
    }

    // World placement of a collider's shape: its node, moved by its centre.
    static btTransform ShapeWorldTransform(const Collider& c) {
        const Transform& t = c.GetTransform();
        btTransform x;
        x.setOrigin(ToBt(t.TransformPoint(c.Center())));
        x.setRotation(ToBt(t.Rotation()));
        return x;
    }

    static btTransform NodeTransform(const Transform& t) {
        btTransform x;
        x.setOrigin(ToBt(t.Position()));
        x.setRotation(ToBt(t.Rotation()));
        return x;
    }

    // ---- topology ------------------------------------------------------------------------

    BodyEntry* SolidOwnerFor(const ColliderEntry& c) {
        if (c.trigger) return nullptr;
        Rigidbody* rb = c.collider->GetComponent<Rigidbody>();
        auto it = rb ? bodyIndex.find(rb) : bodyIndex.end();
        return it == bodyIndex.end() ? nullptr : it->second;
    }

    BodyEntry* FindAttachedBody(const Collider& c) {
        Rigidbody* rb = c.GetComponent<Rigidbody>();
        auto it = rb ? bodyIndex.find(rb) : bodyIndex.end();
        return it == bodyIndex.end() ? nullptr : it->second;
    }
    // Reads what the last Resolve stored. Removing a Rigidbody does not reset the stored pointer,
    // so use this only after BeforeStep has run within the same step.
    BodyEntry* AttachedBody(const Collider& c) {
        auto it = colliderIndex.find(const_cast<Collider*>(&c));
        return it == colliderIndex.end() ? nullptr : it->second->attached;
    }

    // Leaves the body registered but out of the simulation until BuildBody gives it a new
    // compound. The old compound may meanwhile point to a shape that is gone, so the body must not
    // return to the world before that.
    void TakeOutOfWorld(BodyEntry& b) {
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
        b.shapeDirty = true;
        topologyDirty = true;
    }

    // Undoes either placement of a collider, in a compound or alone. Afterwards both owner and
    // object are null, which Resolve needs before it replaces the shape, and Remove before it
    // destroys the entry.
    void Detach(ColliderEntry& c) {
        if (c.owner) {
            auto& list = c.owner->children;
            list.erase(std::remove(list.begin(), list.end(), &c), list.end());
            TakeOutOfWorld(*c.owner);
            c.owner = nullptr;
        }
        if (c.object) {
            world.removeCollisionObject(c.object.get());
            c.object.reset();
        }
    }

    // Brings the Bullet objects in line with the registered components. The first loop sorts each
    // collider into a compound or an object of its own and skips those already in place; the
    // second rebuilds the bodies whose set of shapes changed. Bodies come last so that each is
    // built once, however many of its colliders moved.
    void Resolve() {
        topologyDirty = false;
        for (auto& entry : colliders) {
            ColliderEntry& c = *entry;
            c.attached = FindAttachedBody(*c.collider);
            Vector3 scale = Abs(c.collider->GetTransform().LossyScale());
            bool changed = c.revision != c.collider->_revision || !Near(scale, c.scale, 1e-5f);
            BodyEntry* want = nullptr;
            if (!changed) {
                want = SolidOwnerFor(c);
                // The collision mask of a trigger depends on whether a body is attached, so its
                // object must be made anew when one comes or goes, even though the shape is the
                // same.
                bool bodyChanged = c.object && c.placedWithBody != (c.attached != nullptr);
                // Nothing to do if the collider is still in the right compound or still stands
                // alone. With both want and object null it has no place yet, as after its body was
                // removed, and goes on to get one.
                if (want == c.owner && (want || c.object) && !bodyChanged) continue;
            }
            Detach(c);
            if (changed || !c.shape) {
                c.revision = c.collider->_revision;
                c.scale = scale;
                c.trigger = c.collider->IsTrigger();
                c.shape = MakeShape(*c.collider, scale);
            }
            // Asked again, because the trigger flag may have just changed: a solid collider turned
            // trigger has to leave its compound.
            want = SolidOwnerFor(c);
            if (want) {
                c.owner = want;
                want->children.push_back(&c);
                TakeOutOfWorld(*want);
                continue;
            }
            if (c.trigger) {
                auto ghost = std::make_unique<btPairCachingGhostObject>();
                ghost->setCollisionFlags(ghost->getCollisionFlags() |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
                c.object = std::move(ghost);
            } else {
                c.object = std::make_unique<btCollisionObject>();
                c.object->setCollisionFlags(c.object->getCollisionFlags() |
                                            btCollisionObject::CF_STATIC_OBJECT);
            }
            c.placedWithBody = c.attached != nullptr;
            c.object->setCollisionShape(c.shape.get());
            c.object->setUserPointer(&c);
            c.object->setUserIndex(KindCollider);
            c.object->setActivationState(DISABLE_DEACTIVATION);
            c.object->setWorldTransform(ShapeWorldTransform(*c.collider));
            // A trigger with no body of its own can only meet things that have one.
            if (c.trigger)
                world.addCollisionObject(
                    c.object.get(), btBroadphaseProxy::SensorTrigger,
                    c.attached ? btBroadphaseProxy::AllFilter
                               : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            else
                world.addCollisionObject(
                    c.object.get(), btBroadphaseProxy::StaticFilter,
                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        for (auto& b : bodies)
            if (b->shapeDirty) BuildBody(*b);
        // Cleared a second time because Detach and TakeOutOfWorld set it during the loop;
        // otherwise each such pass would cause another at the next step.
        topologyDirty = false;
    }

    btVector3 InertiaFor(BodyEntry& b, float mass) {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) {
            b.compound->calculateLocalInertia(mass, inertia);
            return inertia;
        }
        // A body with only triggers still turns: take the inertia of its first trigger's shape.
        for (auto& c : colliders)
            if (c->collider->GetComponent<Rigidbody>() == b.rigidbody && c->shape) {
                c->shape->calculateLocalInertia(mass, inertia);
                return inertia;
            }
        // A body with no collider at all gets the inertia of a small ball, 0.4 * 1 * 0.25 * 0.25 =
        // 0.025 about each axis for mass 1, so that torque can still turn it.
        btSphereShape(0.25f).calculateLocalInertia(mass, inertia);
        return inertia;
    }

    // Makes a fresh compound from the children and puts the body back into the world through
    // ApplySettings. The btRigidBody itself is made once and kept, so a change of shape does not
    // reset the velocity of a moving body.
    void BuildBody(BodyEntry& b) {
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
        auto compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
        // Children arrive in the order in which Resolve placed them, which depends on what was
        // enabled when. Sorting by creation gives the same compound for the same object, and must
        // happen before the shapes are added, since the indices have to match.
        std::sort(b.children.begin(), b.children.end(), [](ColliderEntry* x, ColliderEntry* y) {
            return x->collider->CreationOrder() < y->collider->CreationOrder();
        });
        for (ColliderEntry* c : b.children) {
            btTransform local;
            local.setIdentity();
            // The body's transform has no scale, so the offset is scaled here: centre (0, 1, 0) at
            // scale 2 puts the shape 2 units above the node.
            local.setOrigin(ToBt(Vector3::Scale(c->collider->Center(), c->scale)));
            compound->addChildShape(local, c->shape.get());
        }
        if (!b.body) {
            // The mass of 1 and the missing inertia are placeholders; ApplySettings sets the real
            // ones below.
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserPointer(&b);
            b.body->setUserIndex(KindBody);
            b.body->setWorldTransform(NodeTransform(b.rigidbody->GetTransform()));
            // Bullet derives a kinematic body's velocity from the step between this transform and
            // the current one. Left at the origin, it would give a body placed far away a huge
            // velocity at its first step.
            b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
        } else {
            b.body->setCollisionShape(compound.get());
        }
        // The old compound dies here, so the body must already point to the new one.
        b.compound = std::move(compound);
        b.shapeDirty = false;
        ApplySettings(b);
    }

    // Copies the Rigidbody's settings into Bullet and enters the body into the world. It is taken
    // out first because Bullet reads the filter group and mask, and sorts out static bodies, when
    // a body is added. It needs a compound already built, since the inertia comes from it.
    void ApplySettings(BodyEntry& b) {
        Rigidbody& rb = *b.rigidbody;
        if (b.inWorld) world.removeRigidBody(b.body.get());
        btRigidBody& body = *b.body;
        const bool wasKinematic = body.isKinematicObject();
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (rb._isKinematic) {
            // Flags go in before the mass: setMassProps itself sets or clears the static flag by
            // whether the mass is 0, and the flags read earlier would undo that.
            body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            body.setCollisionFlags(flags);
            body.setMassProps(rb._mass, InertiaFor(b, rb._mass));
            // A body let go takes up from where its node is now, at rest: the motion Bullet
            // derived for it while it followed its node is not its own.
            if (wasKinematic || !b.settingsApplied) {
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
            body.setWorldTransform(NodeTransform(rb.GetTransform()));
            body.setInterpolationWorldTransform(body.getWorldTransform());
            b.written = false;
        }
        // The inertia in world space depends on the rotation and the local inertia, so it is
        // worked out after both are set.
        body.updateInertiaTensor();
        uint32_t k = rb._constraints;
        // A factor of 0 stops motion along that axis: with only FreezePositionY set, the linear
        // factor is (1, 0, 1).
        body.setLinearFactor(btVector3(k & FreezePositionX ? 0 : 1, k & FreezePositionY ? 0 : 1,
                                       k & FreezePositionZ ? 0 : 1));
        body.setAngularFactor(btVector3(k & FreezeRotationX ? 0 : 1, k & FreezeRotationY ? 0 : 1,
                                        k & FreezeRotationZ ? 0 : 1));
        body.setDamping(std::clamp(rb._drag, 0.0f, 1.0f), std::clamp(rb._angularDrag, 0.0f, 1.0f));
        body.setFlags(rb._useGravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                     : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // Bodies never fall asleep. Bullet does not wake a sleeping body when a force is applied,
        // so the forces handed over in BeforeStep would otherwise be lost on it.
        body.setActivationState(DISABLE_DEACTIVATION);

        int group, mask;
        if (rb._isKinematic) {
            group = btBroadphaseProxy::KinematicFilter;
            mask = btBroadphaseProxy::AllFilter ^
                   (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);
        } else {
            group = btBroadphaseProxy::DefaultFilter;
            mask = btBroadphaseProxy::AllFilter;
        }
        if (b.children.empty())
            mask = 0;  // nothing solid: it moves, but touches through triggers only
        world.addRigidBody(&body, group, mask);
        // Set after the body is added and has its mass: addRigidBody may put the world's gravity
        // on it, and Bullet turns the acceleration into a force by the mass.
        body.setGravity(rb._useGravity ? world.getGravity() : btVector3(0, 0, 0));
        b.inWorld = true;
        b.revision = rb._revision;
        b.settingsApplied = true;
    }

    // ---- the step ------------------------------------------------------------------------

    void BeforeStep() {
        for (auto& entry : colliders) {
            ColliderEntry& c = *entry;
            if (c.revision != c.collider->_revision) topologyDirty = true;
        }
        if (topologyDirty) Resolve();
        for (auto& entry : bodies) {
            BodyEntry& b = *entry;
            Rigidbody& rb = *b.rigidbody;
            if (b.revision != rb._revision) ApplySettings(b);
            btRigidBody& body = *b.body;
            const Transform& t = rb.GetTransform();
            if (rb._isKinematic) {
                // Kinematic bodies go where their nodes are; Bullet derives their velocity.
                body.setWorldTransform(NodeTransform(t));
            } else {
                // The body is moved only if the node was moved from outside or the settings were
                // just applied. Otherwise Bullet keeps its own pose, free of the rounding from a
                // trip through the node.
                if (!b.written || !Near(t.Position(), b.writtenPosition, 1e-5f) ||
                    !Near(t.Rotation(), b.writtenRotation, 1e-6f)) {
                    body.setWorldTransform(NodeTransform(t));
                    body.setInterpolationWorldTransform(body.getWorldTransform());
                }
                // Velocities are set before impulses, which add to them. A velocity of 3 and an
                // impulse of 4 on mass 2 give 3 + 4 / 2 = 5; the other way round the impulse would
                // be overwritten.
                if (rb._velocitySet) body.setLinearVelocity(ToBt(rb._velocity));
                if (rb._angularVelocitySet) body.setAngularVelocity(ToBt(rb._angularVelocity));
                if (rb._pendingImpulse != Vector3{})
                    body.applyCentralImpulse(ToBt(rb._pendingImpulse));
                if (rb._pendingTorqueImpulse != Vector3{})
                    body.applyTorqueImpulse(ToBt(rb._pendingTorqueImpulse));
                if (rb._pendingForce != Vector3{}) body.applyCentralForce(ToBt(rb._pendingForce));
                if (rb._pendingTorque != Vector3{}) body.applyTorque(ToBt(rb._pendingTorque));
            }
            // Each request counts for one step. A kinematic body's requests are dropped too, so
            // they do not pile up and burst out when it is let go.
            rb._velocitySet = rb._angularVelocitySet = false;
            rb._pendingImpulse = rb._pendingForce = rb._pendingTorqueImpulse =
                rb._pendingTorque = {};
        }
        PlaceStandalone(false);
    }

    // Still solids before the step, for the bodies to meet; triggers after it, to look at
    // where everything ended up.
    void PlaceStandalone(bool triggers) {
        for (auto& c : colliders)
            if (c->object && c->trigger == triggers)
                c->object->setWorldTransform(ShapeWorldTransform(*c->collider));
    }

    void AfterStep() {
        for (auto& entry : bodies) {
            BodyEntry& b = *entry;
            Rigidbody& rb = *b.rigidbody;
            btRigidBody& body = *b.body;
            if (!rb._isKinematic) {
                btVector3 w = body.getAngularVelocity();
                float limit = rb._maxAngularVelocity;
                // Caps the spin for the coming step; the turn of this step is already done. With a
                // limit of 7, (0, 14, 0) becomes (0, 7, 0). A limit of 0 or less means no cap.
                if (w.length() > limit && limit > 0)
                    body.setAngularVelocity(w * (limit / w.length()));
                Transform& t = rb.GetTransform();
                const btTransform& x = body.getWorldTransform();
                t.SetPosition(FromBt(x.getOrigin()));
                t.SetRotation(FromBt(x.getRotation()));
                // Read back from the node, not from Bullet: BeforeStep compares with what the node
                // returns, and a difference in rounding must not look like a move.
                b.writtenPosition = t.Position();
                b.writtenRotation = t.Rotation();
                b.written = true;
            }
            // Kinematic bodies get their velocity here as well, the one Bullet derived from the
            // motion of their nodes.
            rb._velocity = FromBt(body.getLinearVelocity());
            rb._angularVelocity = FromBt(body.getAngularVelocity());
        }
    }

    Collider* ColliderOf(const btCollisionObject* object, const btPersistentManifold& m,
                         const btManifoldPoint& p) {
        if (object->getUserIndex() == KindCollider)
            return static_cast<ColliderEntry*>(object->getUserPointer())->collider;
        auto* b = static_cast<BodyEntry*>(object->getUserPointer());
        if (b->children.empty()) return nullptr;
        // Bullet stores a child index for each side of the contact, and the object may be on
        // either. An index outside the list falls back to the first child.
        int index = m.getBody0() == object ? p.m_index0 : p.m_index1;
        if (index < 0 || index >= int(b->children.size())) index = 0;
        return b->children[index]->collider;
    }

    // Collects the pairs in which a trigger overlaps another collider, at the poses reached by the
    // step. Triggers are moved first, then bounds and pairs are refreshed, and then each trigger's
    // own pair cache is run through the narrow phase, which makes the actual contact points. It
    // needs the default near callback, because SkipTriggers would turn away these very pairs.
    std::map<PairKey, Pair> FindTouching() {
        PlaceStandalone(true);
        world.updateAabbs();
        world.computeOverlappingPairs();
        std::map<PairKey, Pair> now;
        for (auto& entry : colliders) {
            ColliderEntry& c = *entry;
            if (!c.trigger || !c.object) continue;
            auto* ghost = static_cast<btPairCachingGhostObject*>(c.object.get());
            btHashedOverlappingPairCache* cache = ghost->getOverlappingPairCache();
            dispatcher.dispatchAllCollisionPairs(cache, world.getDispatchInfo(), &dispatcher);
            BodyEntry* mine = AttachedBody(*c.collider);
            btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i) {
                btBroadphasePair& pair = pairs[i];
                if (!pair.m_algorithm) continue;
                auto* p0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
                auto* p1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
                const btCollisionObject* other = p0 == ghost ? p1 : p0;
                manifolds.resize(0);
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int m = 0; m < manifolds.size(); ++m) {
                    const btPersistentManifold& manifold = *manifolds[m];
                    for (int k = 0; k < manifold.getNumContacts(); ++k) {
                        const btManifoldPoint& point = manifold.getContactPoint(k);
                        // Bullet also keeps contact points for shapes that are close but still
                        // apart; only zero or negative distance is a touch.
                        if (point.getDistance() > 0) continue;
                        Collider* o = ColliderOf(other, manifold, point);
                        if (!o || o == c.collider) continue;
                        if (&o->GetGameObject() == &c.collider->GetGameObject()) continue;
                        BodyEntry* theirs = AttachedBody(*o);
                        if (!mine && !theirs) continue;  // two still things never meet
                        // Colliders of one body move together, so they do not enter each other.
                        if (mine && mine == theirs) continue;
                        Collider* a = c.collider;
                        Collider* b = o;
                        // Two touching triggers find each other, once from each cache. Putting the
                        // older first makes both finds one key: orders 7 and 3 give {3, 7} either
                        // way, and emplace keeps a single entry, as it does for several contact
                        // points.
                        if (b->CreationOrder() < a->CreationOrder()) std::swap(a, b);
                        now.emplace(PairKey{a->CreationOrder(), b->CreationOrder()}, Pair{a, b});
                    }
                }
            }
        }
        return now;
    }

    static void SkipTriggers(btBroadphasePair& pair, btCollisionDispatcher& d,
                             const btDispatcherInfo& info) {
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT ||
            b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
            return;
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

    static void Deliver(GameObject& to, Collider& other) {
        // A copy of the list, since a handler may add or remove components while the loop runs.
        std::vector<Component*> targets;
        for (auto& comp : to.Components()) targets.push_back(comp.get());
        Ref<Collider> otherRef(&other);
        for (Component* comp : targets) {
            // An earlier handler may have destroyed the other collider, and then there is nothing
            // left to report.
            if (!otherRef) return;
            if (comp->IsDestroyPending() || !comp->IsActiveAndEnabled()) continue;
            ErrorBoundary::Guard(comp, Callback::OnTriggerEnter,
                                 [comp, &other] { comp->OnTriggerEnter(other); });
        }
    }

    // Reports the pairs that were not touching at the last step. If {3, 7} touched before and {3,
    // 7} and {3, 9} touch now, only {3, 9} is reported. A pair that parts drops out of the map, so
    // it is reported again when it meets again.
    void RaiseEnters(std::map<PairKey, Pair> now) {
        std::vector<Pair> entered;
        for (auto& [key, pair] : now)
            if (!touching.count(key)) entered.push_back(pair);
        // Stored before any handler runs: a handler may disable a collider, and ForgetPairsOf must
        // then find the new map, or the forgotten pair would come back with it.
        touching = std::move(now);
        for (Pair& p : entered) {
            Ref<Collider> a(p.a), b(p.b);
            auto live = [&] {
                return a && b && colliderIndex.count(a.Get()) && colliderIndex.count(b.Get()) &&
                       !a->IsDestroyPending() && !b->IsDestroyPending();
            };
            if (!live()) continue;
            GameObject& objectA = a->GetGameObject();
            GameObject& objectB = b->GetGameObject();
            Deliver(objectA, *b);
            // Only existence is checked here, so a handler on the first object that merely
            // disables a collider does not keep the second object from hearing of the touch.
            if (a && b) Deliver(objectB, *a);
        }
    }

    void Step(float dt) {
        BeforeStep();
        // The world's own pass leaves triggers alone: they are looked at once, after the step.
        dispatcher.setNearCallback(SkipTriggers);
        // With 0 as the maximum of substeps, Bullet makes one step of exactly dt instead of
        // splitting or saving up time.
        world.stepSimulation(dt, 0, dt);
        dispatcher.setNearCallback(btCollisionDispatcher::defaultNearCallback);
        ++steps;
        AfterStep();
        RaiseEnters(FindTouching());
    }

    // Called when a collider is removed. It leaves no pointer to it in the map, and lets it report
    // its touches anew if it is enabled again, since its creation order would otherwise match the
    // old key.
    void ForgetPairsOf(const Collider* c) {
        for (auto it = touching.begin(); it != touching.end();)
            it = (it->second.a == c || it->second.b == c) ? touching.erase(it) : std::next(it);
    }
};

PhysicsSystem::PhysicsSystem() {
    UseCheckedAllocator();
    _impl = std::make_unique<Impl>();
}
PhysicsSystem::~PhysicsSystem() = default;

Vector3 PhysicsSystem::Gravity() const {
    return FromBt(_impl->world.getGravity());
}

void PhysicsSystem::SetGravity(Vector3 g) {
    _impl->world.setGravity(ToBt(g));
    // A body added since the last step has no btRigidBody yet; ApplySettings gives it the world's
    // gravity when it is built.
    for (auto& b : _impl->bodies)
        if (b->body && b->rigidbody->UseGravity()) b->body->setGravity(ToBt(g));
}

void PhysicsSystem::OnFixedStep(World& /*world*/, float dt) {
    if (_impl->shutDown) return;
    _impl->Step(dt);
}

// Afterwards the indices are empty, so a late Remove finds nothing and returns, while the flag
// turns away late calls to Add and further steps.
void PhysicsSystem::OnWorldShutdown(World& /*world*/) {
    _impl->Clear();
    _impl->shutDown = true;
}

int PhysicsSystem::ObjectCount() const {
    return _impl->world.getNumCollisionObjects();
}
int PhysicsSystem::StepCount() const {
    return _impl->steps;
}

// Only registers the body; adding it twice does nothing. The Bullet body is made at the next step,
// when the colliders enabled in the meantime are known too. The index may point into the entry
// because it lives on the heap and stays put when the vector grows.
void PhysicsSystem::Add(Rigidbody& body) {
    if (_impl->shutDown || _impl->bodyIndex.count(&body)) return;
    auto entry = std::make_unique<Impl::BodyEntry>();
    entry->rigidbody = &body;
    _impl->bodyIndex[&body] = entry.get();
    _impl->bodies.push_back(std::move(entry));
    _impl->topologyDirty = true;
}

void PhysicsSystem::Remove(Rigidbody& body) {
    auto it = _impl->bodyIndex.find(&body);
    if (it == _impl->bodyIndex.end()) return;
    Impl::BodyEntry* b = it->second;
    if (b->inWorld) _impl->world.removeRigidBody(b->body.get());
    // The colliders outlive the body, so they must let go of the entry before it is destroyed; the
    // next Resolve gives them a new place.
    for (Impl::ColliderEntry* c : b->children) c->owner = nullptr;
    _impl->bodyIndex.erase(it);
    auto& list = _impl->bodies;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == b; }),
               list.end());
    _impl->topologyDirty = true;
}

void PhysicsSystem::Add(Collider& collider) {
    if (_impl->shutDown || _impl->colliderIndex.count(&collider)) return;
    auto entry = std::make_unique<Impl::ColliderEntry>();
    entry->collider = &collider;
    _impl->colliderIndex[&collider] = entry.get();
    _impl->colliders.push_back(std::move(entry));
    _impl->topologyDirty = true;
}

void PhysicsSystem::Remove(Collider& collider) {
    auto it = _impl->colliderIndex.find(&collider);
    if (it == _impl->colliderIndex.end()) return;
    Impl::ColliderEntry* c = it->second;
    // Detach comes before the entry is destroyed, because the world or a compound still uses its
    // shape. A body that held it stays out of the world until the next step rebuilds it.
    _impl->Detach(*c);
    _impl->ForgetPairsOf(&collider);
    _impl->colliderIndex.erase(it);
    auto& list = _impl->colliders;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
               list.end());
    _impl->topologyDirty = true;
}

}  // namespace engine
