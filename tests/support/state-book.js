/* A business's stored state at scale, built in the page: invoices over many
   years as the invoice view writes them (two items, a customer with a company
   name, umlauts and in one of them an emoji included, and an e-mail address,
   about 420 characters each), bookings as the
   statement import keeps them, a profile photo as the settings view stores
   it, and the jobs, news and catalogue caches. The same seed gives the same
   state, so a second program can rebuild what the first one stored.
   window.__stateBook.state(invoices, bookings) -> the state object
   window.__stateBook.fillCaches() -> the cache texts written to local storage */
(() => {
  function random(seed) {
    let a = seed >>> 0;
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }
  const FIRMS = ['Bäckerei Lindner GmbH & Co. KG', 'Atelier Nordlicht', 'Kranich Events UG (haftungsbeschränkt)',
    'Müller & Söhne Haustechnik', 'Hafenküche Elbblick GmbH', 'Praxis Dr. Özdemir', 'Studio Weißensee',
    'Autohaus Brenner KG', 'Blumen Schröder', 'Physiotherapie am Markt'];
  const WORK = [['Drehtag Imagefilm', 850], ['Schnitt und Farbkorrektur', 95], ['Webseite Pflege', 120],
    ['Fotoshooting Produkte', 480], ['Social-Media-Betreuung', 390], ['Anfahrt', 0.3]];
  const CATEGORIES = ['Videoproduktion', 'Fotografie', 'Webdesign', 'Social Media'];
  const pad = (n, w = 2) => String(n).padStart(w, '0');
  const hex = (r) => Array.from({ length: 32 }, () => Math.floor(r() * 16).toString(16)).join('');
  const uuid = (r) => {
    const h = hex(r);
    return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
  };

  function invoices(n, r) {
    const out = [];
    const year0 = new Date().getFullYear();
    for (let i = 0; i < n; i++) {
      const year = year0 - Math.floor((n - 1 - i) / 3000);
      const date = `${year}-${pad(1 + Math.floor(r() * 12))}-${pad(1 + Math.floor(r() * 28))}`;
      // One name holds a character beyond Latin-1, as typed.
      const firm = i === 7 ? 'Blumen Schröder 🌷' : FIRMS[Math.floor(r() * FIRMS.length)];
      const [a, b] = [WORK[Math.floor(r() * WORK.length)], WORK[Math.floor(r() * WORK.length)]];
      const status = r() < 0.85 ? 'paid' : r() < 0.7 ? 'open' : 'draft';
      const inv = {
        id: uuid(r), number: `RE-${year}-${pad(i % 3000 + 1, 4)}`, customer: firm,
        email: 'buchhaltung@' + firm.toLowerCase().replace(/[^a-z]+/g, '-').replace(/^-|-$/g, '').slice(0, 20) + '.de',
        date, due: date, category: CATEGORIES[i % CATEGORIES.length],
        items: [{ desc: a[0] + ' ' + pad(1 + (i % 12)) + '/' + year, qty: 1 + Math.floor(r() * 4), price: a[1] },
          { desc: b[0], qty: 1 + Math.floor(r() * 8), price: b[1] }],
        status, note: 'Zahlbar innerhalb von 14 Tagen ohne Abzug.',
      };
      if (status === 'paid') inv.paidAt = date;
      out.push(inv);
    }
    return out;
  }

  function bookings(n, r) {
    const out = [];
    for (let i = 0; i < n; i++) {
      const day = new Date(Date.now() - i * 86400000 / 4);
      out.push({
        date: `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`,
        amount: Math.round((r() - 0.35) * 200000) / 100 || 1, name: FIRMS[i % FIRMS.length],
        purpose: 'Rechnung RE-' + day.getFullYear() + '-' + pad(i % 3000 + 1, 4) + ' Kundennr. ' + (10000 + i),
        ref: 'TX' + hex(r).slice(0, 12), src: ['SumUp', 'Revolut', 'Kontoauszug'][i % 3],
        balance: Math.round(r() * 5000000) / 100,
      });
    }
    return out;
  }

  // A 256 x 256 JPEG at quality 0.85, as the settings view stores a photo;
  // noise, so it is as large as a real picture.
  function photo(r) {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 256;
    const g = canvas.getContext('2d');
    const img = g.createImageData(256, 256);
    for (let i = 0; i < img.data.length; i += 4) {
      img.data[i] = 120 + r() * 100; img.data[i + 1] = 90 + r() * 80; img.data[i + 2] = 70 + r() * 60; img.data[i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    return canvas.toDataURL('image/jpeg', 0.85);
  }

  function state(nInvoices, nBookings) {
    const r = random(27);
    return {
      invoices: invoices(nInvoices, r), statements: bookings(nBookings, r), sounds: false, scale: 1,
      profile: { name: 'Velmora', role: 'Geschäftsführung', email: 'hallo@velmora.de', photo: photo(r) },
      noGrok: true,
    };
  }

  function fillCaches() {
    const r = random(7);
    const jobs = Array.from({ length: 300 }, (_, i) => ({
      id: 'job-' + i, title: 'Dreh für ' + FIRMS[i % FIRMS.length], start: '2026-0' + (1 + (i % 9)) + '-1' + (i % 9),
      location: 'Hamburg, Große Elbstraße ' + i, notes: 'Treffpunkt am Empfang, Ansprechpartner vor Ort. ' + hex(r),
    }));
    const news = { items: Array.from({ length: 200 }, (_, i) => ({
      id: 'n' + i, title: 'Neuigkeit ' + i + ' aus dem Handwerk', text: 'Kurzmeldung mit etwas Text. '.repeat(8),
      url: 'https://news.example/artikel/' + i, source: 'handwerk', date: '2026-12-0' + (1 + (i % 9)),
    })) };
    const catalog = { apps: Array.from({ length: 40 }, (_, i) => ({ id: 'app' + i, name: 'App ' + i, description: 'Beschreibung. '.repeat(6) })) };
    const texts = {
      'quorva-dashboard.v1.jobs': JSON.stringify({ at: Date.now(), jobs }),
      'quorva-dashboard.v1.news': JSON.stringify(news),
      'quorva-catalog': JSON.stringify(catalog),
    };
    for (const [k, v] of Object.entries(texts)) localStorage.setItem(k, v);
    return texts;
  }

  window.__stateBook = { state, fillCaches };
})();
