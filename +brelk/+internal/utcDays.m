function days = utcDays(texts)
%UTCDAYS UTC times of the record, ISO 8601 text such as
%   '2026-12-10T21:30:05.250Z', as datenums (internal): a char row or a cell
%   of them, a column of datenums; NaN for a text that is not such a time.
  if ischar(texts)
    texts = {texts};
  end
  days = NaN(numel(texts), 1);
  for k = 1:numel(texts)
    text = texts{k};
    if ~ischar(text)
      continue;
    end
    parts = sscanf(text, '%4d-%2d-%2dT%2d:%2d:%f');
    if numel(parts) == 6
      days(k) = datenum(parts(:)');
    end
  end
end
