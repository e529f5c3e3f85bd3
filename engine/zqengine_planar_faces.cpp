// Visibility chains of planar-face rooms: the source is mirrored in the
// faces level by level into a tree of image sources; an image whose path to
// the listener passes through every face it reflected in, unblocked, goes
// into the work area's visible_images, which the per-image step of the
// response build turns into the response.
//
// Runs inside response builds: prints nothing (the parallel-plane caution is
// counted). Tree nodes and chain entries are heap records; the tree is freed
// level by level as the depth-first search returns.
#include "zqengine_planar_faces.h"

#include <cmath>
#include <cstdlib>

namespace {

zqengine_vecpnt make_point(const double p[3]) {
  zqengine_vecpnt point;
  point.x = p[0];
  point.y = p[1];
  point.z = p[2];
  point.flag = 1;
  point.next = nullptr;
  return point;
}

zqengine_image_node* new_node(int32_t order, zqengine_vecpnt* image, const zqengine_face* face,
                              zqengine_image_node* parent) {
  auto* node = static_cast<zqengine_image_node*>(std::malloc(sizeof(zqengine_image_node)));
  if (node == nullptr) return nullptr;
  node->order = order;
  node->visible = 0;
  node->image = image;
  node->face = face;
  node->sibling = nullptr;
  node->child = nullptr;
  node->parent = parent;
  return node;
}

double distance(const zqengine_vecpnt& a, const zqengine_vecpnt& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void free_path(zqengine_face_path* path) {
  while (path != nullptr) {
    zqengine_face_path* next = path->next;
    std::free(path);
    path = next;
  }
}

// Releases the children of node (with their subtrees).
void free_children(zqengine_image_node* node) {
  zqengine_image_node* child = node->child;
  while (child != nullptr) {
    zqengine_image_node* sibling = child->sibling;
    _free_image_node(child);
    child = sibling;
  }
  node->child = nullptr;
}

}  // namespace

void _free_image_node(zqengine_image_node* node) {
  if (node == nullptr) return;
  free_children(node);
  std::free(node->image);
  std::free(node);
}

void _free_visibility_chain(zqengine_work_area* work) {
  if (work == nullptr) return;
  zqengine_chain_entry* entry = work->visible_images;
  while (entry != nullptr) {
    zqengine_chain_entry* next = entry->next;
    free_path(entry->path);
    std::free(entry->image);
    std::free(entry);
    entry = next;
  }
  work->visible_images = nullptr;
}

int32_t _visibility_chain_length(const zqengine_work_area* work) {
  int32_t count = 0;
  for (const zqengine_chain_entry* entry = work->visible_images; entry != nullptr; entry = entry->next) ++count;
  return count;
}

int32_t _test_node_visibility(const zqengine_config* cfg, const zqengine_image_node* node,
                              const zqengine_vecpnt* listener_point) {
  if (cfg == nullptr || node == nullptr || listener_point == nullptr) return 0;
  // Walking from the image back to the source, c is the listener mirrored in
  // every face met so far: the path's stretch before those reflections runs
  // along the line from the node's image to c.
  zqengine_vecpnt current = *listener_point;
  current.next = nullptr;
  const zqengine_face* previous = nullptr;
  for (const zqengine_image_node* n = node; n != nullptr; n = n->parent) {
    if (n->face != nullptr && _test_visibility_thru_bbface(&current, n->image, n->face) == 0) return 0;
    if (_test_path_obstruction(cfg, &current, n->image, n->face, previous) != 0) return 0;
    if (n->face == nullptr) break;  // the root: the source itself
    zqengine_vecpnt* mirrored = _point_reflect_pplanar(&current, n->face);
    if (mirrored == nullptr) return 0;  // c on or behind the face (or no memory): no such path
    current = *mirrored;
    std::free(mirrored);
    previous = n->face;
  }
  return 1;
}

int32_t _add_to_visibility_chain(zqengine_work_area* work, const zqengine_image_node* node, int32_t first_order) {
  if (node->order < first_order) return 0;
  auto* entry = static_cast<zqengine_chain_entry*>(std::malloc(sizeof(zqengine_chain_entry)));
  if (entry == nullptr) return -1;
  entry->order = node->order;
  entry->path = nullptr;
  entry->image = _pbr_copy_vecpnt(node->image);
  if (entry->image == nullptr) {
    std::free(entry);
    return -1;
  }
  // Walking up meets the last reflection first: prepending leaves the path
  // in the order the faces were met.
  for (const zqengine_image_node* n = node; n != nullptr && n->face != nullptr; n = n->parent) {
    auto* step = static_cast<zqengine_face_path*>(std::malloc(sizeof(zqengine_face_path)));
    if (step == nullptr) {
      free_path(entry->path);
      std::free(entry->image);
      std::free(entry);
      return -1;
    }
    step->face = n->face;
    step->next = entry->path;
    entry->path = step;
  }
  entry->next = work->visible_images;
  work->visible_images = entry;
  return 0;
}

int32_t _make_next_level_reflections(const zqengine_config* cfg, zqengine_work_area* work, zqengine_image_node* node,
                                     const zqengine_vecpnt* listener_point, int32_t first_order, int32_t order_bound) {
  if (node->order + 1 >= order_bound) return 0;
  // Children in front of one another: the last face's image comes first.
  for (const zqengine_face* face = cfg->faces; face != nullptr; face = face->next) {
    // Only an image strictly in front of the face may be mirrored in it.
    const double gap = face->plane_offset - _pbr_scalar_product(face->normal, node->image);
    if (!(gap > 0.0)) continue;
    zqengine_vecpnt* image = _point_reflect_pplanar(node->image, face);
    if (image == nullptr) {
      free_children(node);
      return -1;
    }
    // An image this far away, and everything below it, arrives too late.
    if (!(distance(*image, *listener_point) < work->max_path_length)) {
      std::free(image);
      continue;
    }
    zqengine_image_node* child = new_node(node->order + 1, image, face, node);
    if (child == nullptr) {
      std::free(image);
      free_children(node);
      return -1;
    }
    child->sibling = node->child;
    node->child = child;
  }
  for (zqengine_image_node* child = node->child; child != nullptr; child = child->sibling) {
    child->visible = _test_node_visibility(cfg, child, listener_point);
    if (child->visible != 0 && _add_to_visibility_chain(work, child, first_order) != 0) {
      free_children(node);
      return -1;
    }
  }
  // Invisible images are searched below too: a later reflection can make a
  // valid path of them.
  int32_t status = 0;
  while (node->child != nullptr) {
    zqengine_image_node* child = node->child;
    if (status == 0) status = _make_next_level_reflections(cfg, work, child, listener_point, first_order, order_bound);
    node->child = child->sibling;
    _free_image_node(child);
  }
  return status;
}

int32_t _mkup_visibility_chain(const zqengine_config* cfg, zqengine_work_area* work, const double source_point[3],
                               int32_t first_order, int32_t order_bound) {
  _free_visibility_chain(work);
  double listener[3];
  _listener_point(work, listener);
  const zqengine_vecpnt listener_point = make_point(listener);
  const zqengine_vecpnt source = make_point(source_point);

  zqengine_vecpnt* root_image = _pbr_copy_vecpnt(&source);
  zqengine_image_node* root = root_image != nullptr ? new_node(0, root_image, nullptr, nullptr) : nullptr;
  if (root == nullptr) {
    std::free(root_image);
    return -1;
  }
  work->image_tree = root;
  int32_t status = 0;
  root->visible = _test_node_visibility(cfg, root, &listener_point);
  if (root->visible != 0) status = _add_to_visibility_chain(work, root, first_order);
  if (status == 0) status = _make_next_level_reflections(cfg, work, root, &listener_point, first_order, order_bound);
  _free_image_node(root);
  work->image_tree = nullptr;
  if (status != 0) _free_visibility_chain(work);
  return status;
}

void _compute_strength(const zqengine_chain_entry* entry, double bands[ZQENGINE_BANDS]) {
  for (int32_t i = 0; i < ZQENGINE_BANDS; ++i) bands[i] = 1.0;
  for (const zqengine_face_path* step = entry->path; step != nullptr; step = step->next) {
    for (int32_t i = 0; i < ZQENGINE_BANDS; ++i) bands[i] *= step->face->bands[i];
  }
}
