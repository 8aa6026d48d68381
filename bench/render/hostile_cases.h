#pragma once
// Cases of bench_render beside its bill and label figures.

// Hostile templates, each read, paged and drawn as the preview does; one line each.
void BenchHostileTemplates(int runs);
// A 200 x 200 label sheet previewed through SetInit: how soon the window shows, and
// the longest the event loop is held until the page in view is drawn.
void BenchHostilePreview(int runs);
// A 4000 x 3000 photo on a 3 x 8 label sheet, transparent beside opaque.
void BenchPhotoLabels(int runs);
