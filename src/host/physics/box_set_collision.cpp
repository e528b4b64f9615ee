#include "host/physics/box_set_collision.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include "host/physics/box_set.h"
#include "host/physics/bullet_convert.h"
#include "host/physics/capsule_box_sweep.h"

namespace crumble::host {

namespace {

constexpr int BoxSetShapeType = CUSTOM_CONCAVE_SHAPE_TYPE;

// --- The shape -----------------------------------------------------------------------------------

class BoxSetShape : public btConcaveShape {
 public:
  explicit BoxSetShape(const BoxSet& set) : set_(set), box_(ToBullet(set.HalfExtents())) {
    m_shapeType = BoxSetShapeType;
    setMargin(0);
  }

  const BoxSet& Set() const { return set_; }
  const btBoxShape& Box() const { return box_; }

  void getAabb(const btTransform& t, btVector3& lo, btVector3& hi) const override {
    btTransformAabb(ToBullet(set_.BoundsMin()), ToBullet(set_.BoundsMax()), 0, t, lo, hi);
  }

  // Sweeps and rays: the faces of every box in the region, two triangles each. The sweep of a
  // sphere or an upright capsule (a body's capsule, a piece's continuous collision) meets each box
  // whole instead, in closed form.
  void processAllTriangles(btTriangleCallback* callback, const btVector3& lo, const btVector3& hi) const override {
    if (auto* sweep = dynamic_cast<btTriangleConvexcastCallback*>(callback); sweep && SweepBoxes(*sweep, lo, hi))
      return;
    static constexpr int Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    Vec3 h = set_.HalfExtents();
    set_.ForEachTouching(FromBullet(lo), FromBullet(hi), [&](int box, Vec3 center) {
      btVector3 corners[8];
      for (int i = 0; i < 8; ++i)
        corners[i] = ToBullet(center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
      for (int f = 0; f < 6; ++f) {
        btVector3 first[3] = {corners[Faces[f][0]], corners[Faces[f][1]], corners[Faces[f][2]]};
        btVector3 second[3] = {corners[Faces[f][0]], corners[Faces[f][2]], corners[Faces[f][3]]};
        callback->processTriangle(first, box, 2 * f);
        callback->processTriangle(second, box, 2 * f + 1);
      }
    });
  }

  /// Reports the first touch of the swept shape with each box in [lo, hi] (the set's space); false
  /// when the shape is not a sphere or a capsule along an axis that keeps its axis over the sweep.
  bool SweepBoxes(btTriangleConvexcastCallback& sweep, const btVector3& lo, const btVector3& hi) const {
    std::optional<AxisCapsule> from = AxisCapsuleOf(*sweep.m_convexShape, sweep.m_convexShapeFrom);
    std::optional<AxisCapsule> to = AxisCapsuleOf(*sweep.m_convexShape, sweep.m_convexShapeTo);
    if (!from || !to || from->axis != to->axis) return false;
    // Into the set's space and back (the set stays at the origin, unrotated, but say so in full).
    const btTransform& toWorld = sweep.m_triangleToWorld;
    btTransform toSet = toWorld.inverse();
    AxisCapsule capsule = *from;
    capsule.center = FromBullet(toSet * ToBullet(from->center));
    Vec3 motion = FromBullet(toSet * ToBullet(to->center)) - capsule.center;
    Vec3 half = set_.HalfExtents();
    set_.ForEachTouching(FromBullet(lo), FromBullet(hi), [&](int box, Vec3 center) {
      std::optional<SweepHit> hit = SweepCapsuleBox(capsule, motion, center - half, center + half);
      if (!hit || !(hit->fraction < sweep.m_hitFraction)) return;
      btVector3 normal = toWorld.getBasis() * ToBullet(hit->normal);
      sweep.reportHit(normal, toWorld * ToBullet(hit->point), hit->fraction, box, 0);
    });
    return true;
  }

  /// A sphere, or a capsule whose segment lies along a coordinate axis of the set, at `place`.
  std::optional<AxisCapsule> AxisCapsuleOf(const btConvexShape& shape, const btTransform& place) const {
    AxisCapsule capsule;
    capsule.center = FromBullet(place.getOrigin());
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      capsule.radius = static_cast<const btSphereShape&>(shape).getRadius();
      return capsule;
    }
    if (shape.getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return std::nullopt;
    const auto& bulletCapsule = static_cast<const btCapsuleShape&>(shape);
    btVector3 axis = place.getBasis().getColumn(bulletCapsule.getUpAxis());
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(axis[i]) < 1.0f - 1e-6f) continue;
      capsule.axis = i;
      capsule.radius = bulletCapsule.getRadius();
      capsule.halfSegment = bulletCapsule.getHalfHeight();
      return capsule;
    }
    return std::nullopt;
  }

  void setLocalScaling(const btVector3&) override {}  // the boxes keep their size
  const btVector3& getLocalScaling() const override { return scaling_; }
  void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
  const char* getName() const override { return "BoxSet"; }

 private:
  const BoxSet& set_;
  btBoxShape box_;
  btVector3 scaling_{1, 1, 1};
};

// --- The collision algorithm ---------------------------------------------------------------------

// One pair of a convex body and a set. Each box the body comes near gets its own algorithm (and so
// its own manifold), kept while the body stays near the box, dropped when it leaves or the box goes.
class BoxSetAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  BoxSetAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                  const btCollisionObjectWrapper* b, ebtDispatcherQueryType queryType)
      : btActivatingCollisionAlgorithm(info, a, b), queryType_(queryType) {}

  ~BoxSetAlgorithm() override {
    for (Child& child : children_) Free(child.algorithm);
  }

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& dispatchInfo, btManifoldResult* result) override {
    bool setFirst = body0->getCollisionShape()->getShapeType() == BoxSetShapeType;
    const btCollisionObjectWrapper* setWrap = setFirst ? body0 : body1;
    const btCollisionObjectWrapper* otherWrap = setFirst ? body1 : body0;
    const auto* shape = static_cast<const BoxSetShape*>(setWrap->getCollisionShape());
    RefreshManifolds(result);
    FindBoxes(*shape, *setWrap, *otherWrap, result->m_closestPointDistanceThreshold);
    for (Child& child : children_) {
      btTransform place = setWrap->getWorldTransform() *
                          btTransform(btQuaternion::getIdentity(), ToBullet(shape->Set().CenterOf(child.box)));
      btCollisionObjectWrapper boxWrap(setWrap, &shape->Box(), setWrap->getCollisionObject(), place, -1, child.box);
      if (!child.algorithm) child.algorithm = m_dispatcher->findAlgorithm(&boxWrap, otherWrap, nullptr, queryType_);
      if (!child.algorithm) continue;
      // The result reports contacts against this box: its wrap stands in for the set's while it runs.
      bool setIsBody0 = result->getBody0Internal() == setWrap->getCollisionObject();
      const btCollisionObjectWrapper* saved = setIsBody0 ? result->getBody0Wrap() : result->getBody1Wrap();
      if (setIsBody0) {
        result->setBody0Wrap(&boxWrap);
        result->setShapeIdentifiersA(-1, child.box);
      } else {
        result->setBody1Wrap(&boxWrap);
        result->setShapeIdentifiersB(-1, child.box);
      }
      child.algorithm->processCollision(&boxWrap, otherWrap, dispatchInfo, result);
      if (setIsBody0)
        result->setBody0Wrap(saved);
      else
        result->setBody1Wrap(saved);
    }
  }

  // Continuous collision runs through the world's sweeps, which see the boxes' faces.
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    for (Child& child : children_)
      if (child.algorithm) child.algorithm->getAllContactManifolds(manifolds);
  }

 private:
  struct Child {
    int box;
    btCollisionAlgorithm* algorithm;
  };

  void Free(btCollisionAlgorithm* algorithm) {
    if (!algorithm) return;
    algorithm->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(algorithm);
  }

  // Contacts made in earlier steps move with the bodies before new ones are sought.
  void RefreshManifolds(btManifoldResult* result) {
    for (Child& child : children_) {
      if (!child.algorithm) continue;
      manifolds_.resize(0);
      child.algorithm->getAllContactManifolds(manifolds_);
      for (int m = 0; m < manifolds_.size(); ++m) {
        if (!manifolds_[m]->getNumContacts()) continue;
        result->setPersistentManifold(manifolds_[m]);
        result->refreshContactPoints();
        result->setPersistentManifold(nullptr);
      }
    }
  }

  // The boxes within contact distance of the other body, in index order; children follow them.
  void FindBoxes(const BoxSetShape& shape, const btCollisionObjectWrapper& setWrap,
                 const btCollisionObjectWrapper& otherWrap, btScalar closestDistance) {
    btVector3 lo, hi;
    otherWrap.getCollisionShape()->getAabb(otherWrap.getWorldTransform(), lo, hi);
    btScalar reach =
        otherWrap.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold) + closestDistance;
    btVector3 localLo, localHi;
    btTransformAabb(lo, hi, reach, setWrap.getWorldTransform().inverse(), localLo, localHi);
    // Scratch shared by every pair (collisions are found on the main thread only).
    static std::vector<int> found;
    static std::vector<Child> next;
    found.clear();
    shape.Set().ForEachTouching(FromBullet(localLo), FromBullet(localHi), [&](int box, Vec3) { found.push_back(box); });
    std::sort(found.begin(), found.end());
    next.clear();
    size_t i = 0;
    for (int box : found) {
      while (i < children_.size() && children_[i].box < box) Free(children_[i++].algorithm);
      btCollisionAlgorithm* kept = nullptr;
      if (i < children_.size() && children_[i].box == box) kept = children_[i++].algorithm;
      next.push_back(Child{box, kept});
    }
    while (i < children_.size()) Free(children_[i++].algorithm);
    children_.assign(next.begin(), next.end());
  }

  ebtDispatcherQueryType queryType_;
  std::vector<Child> children_;
  btManifoldArray manifolds_;
};

struct BoxSetCreateFunc : btCollisionAlgorithmCreateFunc {
  explicit BoxSetCreateFunc(ebtDispatcherQueryType type) : queryType(type) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    // Not from the dispatcher's pool: its blocks are as large as Bullet's own algorithms, and a
    // larger request gets one anyway. The dispatcher frees memory outside its pool with btAlignedFree.
    void* memory = btAlignedAlloc(sizeof(BoxSetAlgorithm), 16);
    return new (memory) BoxSetAlgorithm(info, a, b, queryType);
  }
  ebtDispatcherQueryType queryType;
};

}  // namespace

std::unique_ptr<btCollisionShape> MakeBoxSetShape(const BoxSet& set) { return std::make_unique<BoxSetShape>(set); }

void RegisterBoxSetCollisions(btCollisionDispatcher& dispatcher) {
  static BoxSetCreateFunc contacts(BT_CONTACT_POINT_ALGORITHMS);
  static BoxSetCreateFunc closest(BT_CLOSEST_POINT_ALGORITHMS);
  // Convex shapes only: a compound body's own algorithm hands each of its children to this one.
  for (int type = 0; type < CONCAVE_SHAPES_START_HERE; ++type) {
    dispatcher.registerCollisionCreateFunc(type, BoxSetShapeType, &contacts);
    dispatcher.registerCollisionCreateFunc(BoxSetShapeType, type, &contacts);
    dispatcher.registerClosestPointsCreateFunc(type, BoxSetShapeType, &closest);
    dispatcher.registerClosestPointsCreateFunc(BoxSetShapeType, type, &closest);
  }
}

}  // namespace crumble::host
