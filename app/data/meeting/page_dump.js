// A snapshot of a meeting page for the developers, as JSON text: the address, the title, the page's clock, the
// number of iframes and the elements that may tell who is on the call and who speaks, in document order, down
// through shadow roots and the iframes the page may read (one more level of depth each). At most about 4000.
(() => {
  const LIMIT = 4000;
  const SKIP = new Set(['script', 'style', 'svg', 'path', 'noscript']);
  const TELLING = /speak|talk|active|voice|audio|volume|level|particip|member|user|name|tile|grid|stream/i;
  const nodes = [];
  const cut = (s, n) => (s.length > n ? s.slice(0, n) : s);

  const record = (el, depth) => {
    const tag = el.tagName.toLowerCase();
    const cls = typeof el.className === 'string' ? cut(el.className, 140) : '';
    const aria = cut(el.getAttribute('aria-label') || el.getAttribute('title') || '', 80);
    const text = el.children.length === 0 ? cut((el.textContent || '').trim(), 60) : '';
    const data = {};
    let hasData = false;
    for (const a of el.attributes) {
      if (a.name.startsWith('data-') && a.value.length < 60) {
        data[a.name] = a.value;
        hasData = true;
      }
    }
    const media = tag === 'video' || tag === 'audio';
    if (!aria && !text && !hasData && !media && !TELLING.test(cls)) return;
    const box = el.getBoundingClientRect();
    nodes.push({ tag, cls, aria, text, data, depth, vis: box.width > 0 && box.height > 0 });
  };

  const walk = (root, depth) => {
    for (const el of root.children) {
      if (nodes.length > LIMIT) return;
      if (SKIP.has(el.tagName.toLowerCase())) continue;
      record(el, depth);
      if (el.shadowRoot) walk(el.shadowRoot, depth + 1);
      if (el.tagName.toLowerCase() === 'iframe') {
        let doc = null;
        try {
          doc = el.contentDocument;
        } catch (e) {
          // A frame of another origin stays closed to us.
        }
        if (doc && doc.documentElement) walk(doc, depth + 1);
      }
      walk(el, depth);
    }
  };

  walk(document, 0);
  return JSON.stringify({
    url: location.href,
    title: document.title,
    t: Date.now(),
    frames: document.querySelectorAll('iframe').length,
    nodes,
  });
})()
