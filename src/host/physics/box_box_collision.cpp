#include "host/physics/box_box_collision.h"

#include <new>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>

namespace crumble::host {

namespace {

// The skin is a quarter of the pair's contact breaking threshold (which grows with the boxes'
// size): contacts at up to half the threshold apart are found, well inside what the manifold keeps.
constexpr btScalar SkinShareOfThreshold = 0.25f;

// Passes the grown boxes' contacts on at the true boxes' distance and surface.
class SkinResult : public btDiscreteCollisionDetectorInterface::Result {
 public:
  SkinResult(btManifoldResult& out, btScalar skin) : out_(out), skin_(skin) {}

  void setShapeIdentifiersA(int partId, int index) override { out_.setShapeIdentifiersA(partId, index); }
  void setShapeIdentifiersB(int partId, int index) override { out_.setShapeIdentifiersB(partId, index); }
  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
    // The point lies on B's grown surface, a skin outside its true one along the normal; each box
    // grew by a skin, so the true distance is two skins more.
    out_.addContactPoint(normalOnB, pointOnB - normalOnB * skin_, depth + 2 * skin_);
  }

 private:
  btManifoldResult& out_;
  btScalar skin_;
};

class SkinnedBoxBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  SkinnedBoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b)
      : btActivatingCollisionAlgorithm(info, a, b) {
    if (m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject()))
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  }

  ~SkinnedBoxBoxAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  SkinnedBoxBoxAlgorithm(const SkinnedBoxBoxAlgorithm&) = delete;
  SkinnedBoxBoxAlgorithm& operator=(const SkinnedBoxBoxAlgorithm&) = delete;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& dispatchInfo, btManifoldResult* result) override {
    if (!manifold_) return;
    const auto* box0 = static_cast<const btBoxShape*>(body0->getCollisionShape());
    const auto* box1 = static_cast<const btBoxShape*>(body1->getCollisionShape());
    result->setPersistentManifold(manifold_);
    btScalar skin = SkinShareOfThreshold * manifold_->getContactBreakingThreshold();
    btVector3 grow(skin, skin, skin);
    btBoxShape grown0(box0->getHalfExtentsWithMargin() + grow);
    btBoxShape grown1(box1->getHalfExtentsWithMargin() + grow);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
    input.m_transformA = body0->getWorldTransform();
    input.m_transformB = body1->getWorldTransform();
    SkinResult skinned(*result, skin);
    btBoxBoxDetector detector(&grown0, &grown1);
    detector.getClosestPoints(input, skinned, dispatchInfo.m_debugDraw);
    result->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // continuous collision of boxes runs through the world's sweeps
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
};

struct SkinnedBoxBoxCreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SkinnedBoxBoxAlgorithm));
    return new (memory) SkinnedBoxBoxAlgorithm(info, a, b);
  }
};

}  // namespace

void RegisterBoxBoxCollisions(btCollisionDispatcher& dispatcher) {
  static SkinnedBoxBoxCreateFunc boxes;
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxes);
}

}  // namespace crumble::host
