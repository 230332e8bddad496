// Who is speaking in a meeting page now: {"sp": speaking names sorted, "all": every name in the order met,
// "me": the own name or ""}, as JSON text. Reads the page and the documents of its iframes one level deep, as far
// as the page may read them. Synchronous on purpose: the debugging protocol hands back a promise as an empty
// object.
(() => {
  const docs = [document];
  for (const frame of document.querySelectorAll('iframe')) {
    try {
      if (frame.contentDocument) docs.push(frame.contentDocument);
    } catch (e) {
      // A frame of another origin stays closed to us.
    }
  }
  const speaking = new Set();
  const all = [];
  const seen = new Set();
  let me = '';
  const meet = (name) => {
    if (!seen.has(name)) {
      seen.add(name);
      all.push(name);
    }
  };
  // The class text of an element; a graphics element keeps it in className.baseVal.
  const classOf = (el) => {
    const c = el.className;
    if (typeof c === 'string') return c;
    return c && typeof c.baseVal === 'string' ? c.baseVal : '';
  };

  for (const doc of docs) {
    // Telemost: name labels inside tiles; a stroke around the tile marks the speaker.
    for (const label of doc.querySelectorAll('[class*="TextName"]')) {
      const name = (label.getAttribute('aria-label') || label.textContent || '').trim();
      if (!name) continue;
      meet(name);
      const tile = label.closest('[class*="item_"]');
      if (!tile) continue;
      if (classOf(tile).includes('selfView')) me = name;
      if (tile.querySelector('[class*="rootStroke"]')) speaking.add(name);
    }
    // Jitsi Meet: participant tiles; a tile without a name reads it from its pin button ("Name - Pin").
    for (const tile of doc.querySelectorAll('.videocontainer')) {
      const shown = tile.querySelector('.displayname');
      let name = shown ? (shown.textContent || '').trim() : '';
      if (!name) {
        const pin = tile.querySelector('[class*="keyboardPinButton"]');
        name = ((pin && pin.getAttribute('aria-label')) || '').replace(/\s+-\s+[^-]*$/, '').trim();
      }
      name = name.replace(/\s*\((я|me|you|вы)\)$/i, '').trim();
      if (!name) continue;
      meet(name);
      if (tile.id === 'localVideoContainer') me = name;
      const cls = classOf(tile);
      if (cls.includes('dominant-speaker') || cls.includes('activeSpeaker')) speaking.add(name);
    }
  }
  return JSON.stringify({ sp: [...speaking].sort(), all, me });
})()
